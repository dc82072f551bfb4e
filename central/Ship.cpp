/*
 * Brings the local lines the server lacks into its table. LinesOf gives each local line an id and
 * a hash, Pending asks the server which of them it needs, and Ship sends those in batches through
 * a temporary table. The id decides whether a line is there already, the hash whether its content
 * is the same, so sending a line again does not store it twice. Lines and the pointers to them
 * refer back to the parsed records, which must stay alive and unmoved until shipping ends.
 */
#include "Ship.h"

#include <unordered_map>
#include <unordered_set>

#include "LineId.h"
#include "Sha256.h"

namespace central {

namespace {

// A value in COPY's text form.
void AppendCopyField(std::string& out, std::string_view text) {
  // A bare tab would start a new column, a bare line end a new row, and a bare backslash an
  // escape. Doubling the backslash also keeps a text that reads \N from being taken for null.
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

std::string CopyRows(const std::string& station, const std::vector<const Line*>& lines,
                     std::size_t from, std::size_t to) {
  std::string out;
  std::size_t size = 0;
  // The 200 is an allowance for the other columns; the sum only sizes the reservation, and a
  // longer row still fits because the string grows.
  for (std::size_t i = from; i < to; ++i) size += lines[i]->entry->bytes.size() + 200;
  out.reserve(size);
  for (std::size_t i = from; i < to; ++i) {
    const Line& l = *lines[i];
    const record::Record& r = l.entry->record;
    out += l.id;
    out += '\t';
    AppendCopyField(out, station);
    out += '\t';
    out += r.seq ? std::to_string(*r.seq) : "\\N";
    out += '\t';
    // prev travels only with a seq. LinesOf relies on this: it lets a malformed prev pass on a
    // line without seq, since null is sent in its place.
    if (r.seq && r.prev)
      AppendCopyField(out, *r.prev);
    else
      out += "\\N";
    out += '\t';
    out += l.hash;
    out += '\t';
    AppendCopyField(out, l.entry->bytes);
    out += '\n';
  }
  return out;
}

bool IsHash(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::vector<Line> LinesOf(const record::Records& records, const std::string& station,
                          std::vector<std::string>& unfit) {
  std::vector<Line> lines;
  lines.reserve(records.entries.size());
  record::Sha256 sha;
  for (const record::Entry& e : records.entries) {
    Line l;
    // Points into records.entries, so the records must outlive the lines returned.
    l.entry = &e;
    l.hash = record::HexOf(sha.Of(e.bytes));
    if (e.record.id) {
      if (!record::IsLineId(*e.record.id)) {
        unfit.push_back("line " + std::to_string(e.line) + ": its id '" +
                        e.record.id->substr(0, 64) + "' is no UUID; it cannot ship");
        continue;
      }
      l.id = *e.record.id;
    } else {
      // The line number and the bytes' hash are part of the input, so the id comes from the same
      // values on each run only while the line keeps its place and content.
      l.id = record::DerivedLineId(station, e.line, l.hash);
    }
    if (e.record.prev && !IsHash(*e.record.prev) && e.record.seq) {
      unfit.push_back("line " + std::to_string(e.line) + ": its prev is no hash; it cannot ship");
      continue;
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

ServerHead HeadOf(Connection& c, const std::string& station) {
  ServerHead head;
  const Result last = c.Exec(
      "SELECT seq, id::text, hash FROM nxr4cal.records WHERE station = $1 AND seq IS NOT NULL "
      "ORDER BY seq DESC, received_at DESC LIMIT 1",
      {station}, "reading the station's head");
  // With no chained row, seq stays empty and id and hash stay blank; Pending tests seq before it
  // uses them.
  if (last.Rows() == 1) {
    head.seq = last.Number(0, 0);
    head.id = last.Text(0, 1);
    head.hash = last.Text(0, 2);
  }
  const Result counts = c.Exec(
      "SELECT count(*), count(*) FILTER (WHERE seq IS NULL), "
      "to_char(max(received_at) AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') "
      "FROM nxr4cal.records WHERE station = $1",
      {station}, "counting the station's rows");
  head.rows = counts.Number(0, 0).value_or(0);
  head.unchained = counts.Number(0, 1).value_or(0);
  // max over no rows is null, so a station without rows has no lastReceived, while its two counts
  // are 0.
  if (!counts.Null(0, 2)) head.lastReceived = std::string(counts.Text(0, 2));
  return head;
}

std::vector<const Line*> Pending(Connection& c, const std::string& station,
                                 const std::vector<Line>& lines, std::vector<Conflict>* conflicts) {
  const ServerHead head = HeadOf(c, station);
  std::vector<const Line*> pending;
  std::size_t localUnchained = 0;
  for (const Line& l : lines) localUnchained += l.entry->record.seq ? 0 : 1;

  // The quick way: the server's head is this record's line of that seq.
  const Line* at = nullptr;
  if (head.seq) {
    // Searched from the end, because the server's head is normally among the newest lines. The id
    // must match as well as the seq: a record begun anew repeats the numbers with other ids.
    for (auto it = lines.rbegin(); it != lines.rend() && !at; ++it)
      if (it->entry->record.seq == head.seq && it->id == head.id) at = &*it;
  }
  // Counts on seq running from 1 without gaps, so that a full chain up to seq 10 is 10 rows. With
  // 3 unchained rows the server must then hold 13; with 12 a row is lacking somewhere, and only
  // comparing ids finds it.
  const bool quick = (head.rows == 0) || (at != nullptr && head.rows == head.unchained + *head.seq);
  if (quick) {
    // The counts do not tell which unchained lines are lacking, so all of them are pending when
    // the server has fewer; Ship's insert passes over those already there.
    const bool unchained = static_cast<std::size_t>(head.unchained) < localUnchained;
    // No head line on the quick way means the server holds no rows, so every chained line is
    // pending from the start.
    bool after = at == nullptr;
    for (const Line& l : lines) {
      // The test comes before the flag is set, so the head line itself is not sent again.
      if (l.entry->record.seq ? after : unchained) pending.push_back(&l);
      if (&l == at) after = true;
    }
    return pending;
  }
  // Otherwise every id the server holds for the station, one row at a time.
  std::unordered_map<std::string, std::string> held;
  held.reserve(static_cast<std::size_t>(head.rows));
  c.EachRow("SELECT id::text, hash FROM nxr4cal.records WHERE station = $1", {station},
            "reading the station's ids",
            [&held](const Result& r) { held.emplace(r.Text(0, 0), r.Text(0, 1)); });
  for (const Line& l : lines) {
    const auto found = held.find(l.id);
    if (found == held.end()) {
      pending.push_back(&l);
    } else if (found->second != l.hash && conflicts) {
      conflicts->push_back({l.entry->line, l.entry->record.seq, l.id,
                            "the central record holds other content under this id"});
    }
  }
  return pending;
}

Shipped Ship(Connection& c, const std::string& station, const std::vector<const Line*>& pending,
             std::size_t batch, const std::function<void(const Shipped&)>& after) {
  Shipped shipped;
  if (pending.empty()) return shipped;
  // A batch of 0 would never advance the loop below.
  if (batch == 0) batch = kBatchLines;
  // Lives as long as the connection; emptied by each commit.
  c.Script(
      "CREATE TEMP TABLE IF NOT EXISTS nxr4cal_incoming (id uuid, station text, seq bigint, "
      "prev text, hash text, raw text) ON COMMIT DELETE ROWS",
      "making the batch's table");
  std::unordered_map<std::string, const Line*> byId;
  // With 4500 lines and a batch of 2000 the ranges are 0 to 2000, 2000 to 4000 and 4000 to 4500;
  // to is exclusive.
  for (std::size_t from = 0; from < pending.size(); from += batch) {
    const std::size_t to = std::min(pending.size(), from + batch);
    c.Script("BEGIN", "a batch");
    c.CopyIn("COPY nxr4cal_incoming FROM STDIN", CopyRows(station, pending, from, to),
             "sending a batch");
    // RETURNING yields a row only for what was really inserted, so the count leaves out ids that
    // were there before.
    const Result stored = c.Exec(
        "WITH stored AS (INSERT INTO nxr4cal.records (id, station, seq, prev, hash, raw) "
        "SELECT id, station, seq, prev, hash, raw FROM nxr4cal_incoming "
        "ON CONFLICT (id) DO NOTHING RETURNING 1) SELECT count(*) FROM stored",
        {}, "storing a batch");
    // What was not stored is there under its id already: the same, or a conflict.
    const Result differ = c.Exec(
        "SELECT i.id::text, r.station, r.seq FROM nxr4cal_incoming i "
        "JOIN nxr4cal.records r ON r.id = i.id "
        "WHERE r.hash <> i.hash OR r.station <> i.station",
        {}, "checking a batch");
    // Both statements above read the temporary table, which the commit empties, so they must come
    // first. The totals are raised only after it, so they count nothing that was rolled back.
    c.Script("COMMIT", "committing a batch");
    const auto n = static_cast<std::size_t>(stored.Number(0, 0).value_or(0));
    shipped.stored += n;
    byId.clear();
    for (std::size_t i = from; i < to; ++i) byId.emplace(pending[i]->id, pending[i]);
    for (int row = 0; row < differ.Rows(); ++row) {
      const std::string id(differ.Text(row, 0));
      const auto found = byId.find(id);
      Conflict conflict;
      conflict.id = id;
      if (found != byId.end()) {
        conflict.line = found->second->entry->line;
        conflict.seq = found->second->entry->record.seq;
      }
      const std::string theirs(differ.Text(row, 1));
      conflict.why = theirs == station ? "the central record holds other content under this id"
                                       : "the central record holds a line of the station '" +
                                             theirs + "' under this id";
      shipped.conflicts.push_back(std::move(conflict));
    }
    // What was neither stored nor different was there already: of 2000 lines sent, 1990 stored and
    // 3 differing leave 7.
    shipped.already += (to - from) - n - static_cast<std::size_t>(differ.Rows());
    ++shipped.batches;
    if (after) after(shipped);
  }
  return shipped;
}

}  // namespace central
