/*
 * Reads the central record back in two forms. FetchRecords streams the matching rows into one
 * text, a line per row, and lets the local record's parser and filter work on it; the station
 * names are kept beside it, joined by line number. HeldOf fetches just id, seq and hash of one
 * station's rows, and Compare sets them against the local lines without touching the server.
 */
#include "Read.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace central {

CentralRecords FetchRecords(Connection& c, const record::Filter& filter,
                            const std::optional<std::string>& station) {
  std::string sql = "SELECT station, raw FROM nxr4cal.records WHERE true";
  std::vector<std::optional<std::string>> params;
  // The value is pushed first, so the list's new size is its placeholder's number: with station
  // and since set, the conditions end in $1 and $2.
  const auto where = [&](const std::string& condition, std::string value) {
    params.emplace_back(std::move(value));
    sql += " AND " + condition + "$" + std::to_string(params.size());
  };
  if (station) where("station = ", *station);
  // The line's time is UTC in one fixed form, so text order is time order.
  if (filter.since) where("line->>'time' >= ", record::FormatUtc(*filter.since));
  if (filter.unit) where("line->>'detail' = ", *filter.unit);
  if (filter.operation)
    where("line->>'operation' = ", std::string(record::NameOf(*filter.operation)));
  sql += " ORDER BY line->>'time', station, seq";

  auto content = std::make_shared<std::string>();
  CentralRecords out;
  c.EachRow(sql, params, "reading the central record", [&](const Result& r) {
    const std::string_view raw = r.Text(0, 1);
    // The 1 is for the line end appended below; testing before the append keeps content within the
    // limit.
    if (content->size() + raw.size() + 1 > kAnswerLimit)
      throw Failure(Failure::Kind::Data,
                    "the central record's answer is larger than 1 GiB: narrow it with --since, "
                    "--unit, --operation or --station");
    // A line end inside a row would make two lines of it: its own JSON never has one.
    if (raw.find('\n') != std::string_view::npos)
      throw Failure(Failure::Kind::Data, "the central record sent a line with a line end in it");
    content->append(raw);
    content->push_back('\n');
    out.stations.emplace_back(r.Text(0, 0));
  });
  out.records = record::ParseRecords(*content);
  // ParseRecords' entries point into its own copy; the filter is applied once more, here,
  // exactly as the local history does.
  std::vector<record::Entry> kept;
  // Dropping entries leaves their line numbers alone, so stations, which has a name for every row,
  // still answers to entry.line - 1.
  for (record::Entry& e : out.records.entries)
    if (record::Matches(e.record, filter)) kept.push_back(std::move(e));
  out.records.entries = std::move(kept);
  return out;
}

std::vector<Held> HeldOf(Connection& c, const std::string& station) {
  std::vector<Held> held;
  c.EachRow(
      "SELECT id::text, seq, hash FROM nxr4cal.records WHERE station = $1 ORDER BY seq", {station},
      "reading the station's rows", [&held](const Result& r) {
        held.push_back({std::string(r.Text(0, 0)), r.Number(0, 1), std::string(r.Text(0, 2))});
      });
  return held;
}

Comparison Compare(const std::vector<Line>& local, const std::vector<Held>& held) {
  Comparison out;
  std::unordered_map<std::string_view, const Held*> byId;
  byId.reserve(held.size());
  for (const Held& h : held) byId.emplace(h.id, &h);
  for (const Line& l : local) {
    if (l.entry->record.seq) out.localLastSeq = l.entry->record.seq;
    const auto found = byId.find(l.id);
    if (found == byId.end()) {
      ++out.pending;
      continue;
    }
    if (found->second->hash == l.hash)
      ++out.same;
    else
      out.changed.push_back({l.entry->line, l.entry->record.seq});
    // A matched row leaves the map, so what remains is missing locally. Local A, B, C against held
    // A, B with another hash, and D gives same 1, changed B, pending 1, missing D.
    byId.erase(found);
  }
  for (const Held& h : held)
    if (byId.contains(h.id)) out.missing.push_back(h);
  return out;
}

}  // namespace central
