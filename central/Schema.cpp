/*
 * Applies the schema's SQL and reports what it changed by looking at the catalog twice. Init takes
 * the list of objects from Present, runs the script in a transaction, takes the list again, and
 * labels each name by whether the first list had it.
 */
#include "Schema.h"

#include <algorithm>

#include "SchemaSql.h"

namespace central {

namespace {

// What of the schema is there, named as init reports it.
std::vector<std::string> Present(Connection& c) {
  // to_regclass gives null for a table that does not exist instead of an error, so this query also
  // runs on a server without the schema. A name must read the same in both calls, because Init
  // matches them as text.
  const Result r = c.Exec(
      "SELECT 'schema nxr4cal' FROM pg_namespace WHERE nspname = 'nxr4cal' "
      "UNION ALL SELECT 'table nxr4cal.records' WHERE to_regclass('nxr4cal.records') IS NOT NULL "
      "UNION ALL SELECT 'function nxr4cal.refuse_change()' FROM pg_proc p JOIN pg_namespace n "
      "  ON n.oid = p.pronamespace WHERE n.nspname = 'nxr4cal' AND p.proname = 'refuse_change' "
      "UNION ALL (SELECT 'index ' || indexname FROM pg_indexes WHERE schemaname = 'nxr4cal' "
      "  AND tablename = 'records' ORDER BY indexname) "
      "UNION ALL (SELECT 'trigger ' || tgname FROM pg_trigger "
      "  WHERE tgrelid = to_regclass('nxr4cal.records') AND NOT tgisinternal ORDER BY tgname) "
      "UNION ALL (SELECT 'role ' || rolname FROM pg_roles "
      "  WHERE rolname IN ('nxr4cal_station', 'nxr4cal_reader') ORDER BY rolname)",
      {}, "reading the catalog");
  std::vector<std::string> names;
  for (int row = 0; row < r.Rows(); ++row) names.emplace_back(r.Text(row, 0));
  return names;
}

}  // namespace

const std::string& SchemaSql() {
  static const std::string sql(kSchemaSql);
  return sql;
}

std::vector<std::string> Init(Connection& admin) {
  const std::vector<std::string> before = Present(admin);
  // One transaction: a failure halfway leaves the server as it was.
  admin.Script("BEGIN;\n" + SchemaSql() + "\nCOMMIT;", "the schema's SQL");
  const std::vector<std::string> after = Present(admin);
  std::vector<std::string> said;
  for (const std::string& name : after) {
    // Roles belong to the whole server, not to one database, so in a second database they can be
    // already there while the schema is created.
    const bool was = std::find(before.begin(), before.end(), name) != before.end();
    said.push_back((was ? "already there: " : "created: ") + name);
  }
  said.push_back(
      "granted: INSERT (id, station, seq, prev, hash, raw) and SELECT on nxr4cal.records to "
      "nxr4cal_station; SELECT to nxr4cal_reader; UPDATE, DELETE and TRUNCATE to nobody");
  return said;
}

}  // namespace central
