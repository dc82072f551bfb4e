-- The central record of nxr4cal: every station's calibration record in one table, which a
-- station may add to and read but never change. Applied by `nxr4ctl central init` with an
-- administrator's connection, or by hand: psql -v ON_ERROR_STOP=1 -f schema.sql.
-- Running it again changes nothing that is there already.

CREATE SCHEMA IF NOT EXISTS nxr4cal;
COMMENT ON SCHEMA nxr4cal IS 'nxr4cal central calibration record, schema 1';

CREATE TABLE IF NOT EXISTS nxr4cal.records (
  -- The line's own id ("id" in the line; derived for a line written before ids).
  id uuid PRIMARY KEY,
  -- The station that recorded it (its central setting's name).
  station text NOT NULL CHECK (length(station) BETWEEN 1 AND 200),
  -- Its link in the station's chain; null on a line from before the chain.
  seq bigint CHECK (seq >= 1),
  prev text CHECK (prev ~ '^[0-9a-f]{64}$'),
  -- SHA-256 of the exact bytes of the line, which `raw` holds: the server checks it.
  hash text NOT NULL CHECK (hash ~ '^[0-9a-f]{64}$'),
  raw text NOT NULL CHECK (length(raw) <= 1048576),
  -- The line as JSON, for the history's filters.
  line jsonb GENERATED ALWAYS AS (raw::jsonb) STORED,
  -- Set by the server, never by a station: when it came, and the login that sent it.
  received_at timestamptz NOT NULL DEFAULT now(),
  login text NOT NULL DEFAULT session_user,
  CONSTRAINT records_hash_of_raw CHECK (hash = encode(sha256(convert_to(raw, 'UTF8')), 'hex'))
);

-- The station's chain (pending lines, verify --central, status) and the history's filters.
CREATE INDEX IF NOT EXISTS records_station_seq ON nxr4cal.records (station, seq);
CREATE INDEX IF NOT EXISTS records_time ON nxr4cal.records ((line->>'time'));
CREATE INDEX IF NOT EXISTS records_detail_time ON nxr4cal.records ((line->>'detail'), (line->>'time'));
CREATE INDEX IF NOT EXISTS records_operation_time ON nxr4cal.records ((line->>'operation'), (line->>'time'));

-- What was recorded stays: no UPDATE or DELETE, whoever asks (an owner must drop the
-- trigger first, which the server's log and the catalog show), and no TRUNCATE.
CREATE OR REPLACE FUNCTION nxr4cal.refuse_change() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'nxr4cal.records is append-only: % refused', TG_OP
    USING ERRCODE = 'insufficient_privilege';
END
$$;
CREATE OR REPLACE TRIGGER records_append_only
  BEFORE UPDATE OR DELETE ON nxr4cal.records
  FOR EACH ROW EXECUTE FUNCTION nxr4cal.refuse_change();
CREATE OR REPLACE TRIGGER records_no_truncate
  BEFORE TRUNCATE ON nxr4cal.records
  FOR EACH STATEMENT EXECUTE FUNCTION nxr4cal.refuse_change();

-- The roles, without login: a plant's IT grants them to each station's and auditor's own
-- login role. A station adds and reads; a reader only reads.
DO $$
BEGIN
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'nxr4cal_station') THEN
    CREATE ROLE nxr4cal_station NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'nxr4cal_reader') THEN
    CREATE ROLE nxr4cal_reader NOLOGIN;
  END IF;
END
$$;
REVOKE ALL ON nxr4cal.records FROM PUBLIC;
GRANT USAGE ON SCHEMA nxr4cal TO nxr4cal_station, nxr4cal_reader;
-- Only the columns a station knows: received_at and login stay the server's.
GRANT INSERT (id, station, seq, prev, hash, raw), SELECT ON nxr4cal.records TO nxr4cal_station;
GRANT SELECT ON nxr4cal.records TO nxr4cal_reader;
