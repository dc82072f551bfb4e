/*
 * Turns the bytes of a record file into entries and a list of the lines that could not be read.
 * Scanning a file and collecting it whole share one line loop; they differ in whether the callback
 * uses each entry at once or stores a copy. Text and bytes of an entry are views into the loaded
 * buffer, so its owner must outlive them.
 */
#include "Reader.h"

#include "ReaderBackEnd.h"
#include "Sha256.h"

namespace record {

namespace {

using reading::Line;
using reading::Loaded;

std::vector<Skipped> ScanLines(std::string_view all, const EachRecord& each) {
  reading::LineParser parser;
  std::vector<Skipped> skipped;
  Entry entry;
  std::size_t number = 0;
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view bytes = all.substr(at, end - at);
    std::string_view line = bytes;
    // When the last line has no LF, end is the size, so at passes it and the loop stops.
    at = end + 1;
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (reading::IsBlank(line)) continue;

    // Parsing sets only the fields whose keys the line has, so a reused record would keep values
    // of the line before.
    entry.record = Record{};
    if (const Line kind = parser.Parse(line, entry.record); kind != Line::Record) {
      skipped.push_back({number, reading::WhyNot(kind)});
      continue;
    }
    entry.line = number;
    entry.text = line;
    // Still holds a CR that text has lost, because the hash covers it.
    entry.bytes = bytes;
    each(entry);
  }
  return skipped;
}

Records Collect(const Loaded& loaded) {
  Records records;
  records.skipped = ScanLines(loaded.bytes, [&](const Entry& e) { records.entries.push_back(e); });
  // The copied entries still point into the loaded bytes; without this owner their views would
  // dangle once loaded is gone.
  records.content = loaded.owner;
  return records;
}

}  // namespace

namespace reading {

const char* WhyNot(Line line) {
  switch (line) {
    case Line::NotJson:
      return "not a whole record (cut short, or not JSON)";
    case Line::NotOurs:
      return "not a record of nxr4cal or nxr4ctl";
    case Line::Record:
      break;
  }
  return "a record";
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace reading

std::vector<Skipped> ScanRecords(const std::filesystem::path& file, const EachRecord& each) {
  const auto loaded = reading::Load(file);
  if (!loaded) return {};
  // loaded lives until the scan returns, so the views are good during each callback and no longer.
  return ScanLines(loaded->bytes, each);
}

Records ParseRecords(std::string_view content) {
  return Collect(reading::CopyForParsing(content));
}

Records ReadRecords(const std::filesystem::path& file) {
  const auto loaded = reading::Load(file);
  if (!loaded) return {};
  return Collect(*loaded);
}

std::string HashOf(const Entry& entry) {
  return LineHash(entry.bytes);
}

std::string WarningText(const std::filesystem::path& file, const Skipped& skipped) {
  // UTF-8 on every system; string() would be the ANSI code page on Windows.
  const std::u8string name = file.u8string();
  return std::string(name.begin(), name.end()) + ":" + std::to_string(skipped.line) + ": " +
         skipped.why + "; skipped";
}

}  // namespace record
