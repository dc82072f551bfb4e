/*
 * Finds and reads single lines in a record file that is held whole. Positions are byte offsets and
 * line numbers are counted from line ends when asked for, as no index is kept: a number costs a
 * pass over the bytes before it, while stepping from a known start costs only the line. Entries it
 * fills point into the held bytes and must not outlive the object.
 */
#include "RecordLines.h"

#include <cstring>

#include "ReaderBackEnd.h"

namespace record {

namespace {

std::size_t CountLineEnds(std::string_view bytes) {
  std::size_t count = 0;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at < end) {
    const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (lf == nullptr) break;
    ++count;
    at = static_cast<const char*>(lf) + 1;
  }
  return count;
}

}  // namespace

RecordLines::RecordLines(const std::filesystem::path& file)
    : parser_(std::make_unique<reading::LineParser>()) {
  if (auto loaded = reading::Load(file)) {
    owner_ = std::move(loaded->owner);
    all_ = loaded->bytes;
  }
}

RecordLines::~RecordLines() = default;

std::size_t RecordLines::StartOf(std::size_t offset) const {
  // Any offset at or past the end maps to Size(), the position that stands for no line.
  if (offset >= all_.size()) return all_.size();
  if (offset == 0) return 0;
  // The search starts one before offset, so a line's own LF belongs to it. In "ab\ncd\n", offset 2
  // gives 0, and offsets 3 and 4 both give 3.
  const std::size_t lf = all_.rfind('\n', offset - 1);
  return lf == std::string_view::npos ? 0 : lf + 1;
}

std::size_t RecordLines::NextOf(std::size_t start) const {
  const std::size_t lf = all_.find('\n', start);
  return lf == std::string_view::npos ? all_.size() : lf + 1;
}

std::optional<std::size_t> RecordLines::StartOfLine(std::size_t number) const {
  if (number == 0) return std::nullopt;
  std::size_t at = 0;
  // Line n starts after n - 1 line ends, so running out of them means the file has fewer lines.
  for (std::size_t n = 1; n < number; ++n) {
    const void* lf = std::memchr(all_.data() + at, '\n', all_.size() - at);
    if (lf == nullptr) return std::nullopt;
    at = static_cast<std::size_t>(static_cast<const char*>(lf) - all_.data()) + 1;
  }
  // A line end as the file's last byte ends the last line; it begins none.
  if (at == all_.size() && number > 1) return std::nullopt;
  return at;
}

std::size_t RecordLines::NumberAt(std::size_t start) const {
  return CountLineEnds(all_.substr(0, std::min(start, all_.size()))) + 1;
}

std::size_t RecordLines::LastLine() const {
  std::size_t end = all_.size();
  while (end > 0) {
    // end is just past a line, so end - 1 lies within it, on its LF if it has one. For "ab\n\n"
    // the walk tries the blank line at 3, then the one at 0, and returns 1.
    const std::size_t start = StartOf(end - 1);
    std::string_view line = all_.substr(start, end - start);
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!reading::IsBlank(line)) return NumberAt(start);
    end = start;
  }
  return 0;
}

// number is taken as given and not checked against start. entry's line, text and bytes are set
// only for a record; otherwise they keep what they held before.
RecordLines::Kind RecordLines::Read(std::size_t start, std::size_t number, Entry& entry,
                                    std::string* why) {
  std::size_t end = all_.find('\n', start);
  if (end == std::string_view::npos) end = all_.size();
  const std::string_view bytes = all_.substr(start, end - start);
  std::string_view line = bytes;
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (reading::IsBlank(line)) return Kind::Blank;
  // Cleared first, as the parser expects a fresh record and leaves fields without a key alone.
  entry.record = Record{};
  if (const auto kind = parser_->Parse(line, entry.record); kind != reading::Line::Record) {
    if (why) *why = reading::WhyNot(kind);
    return Kind::NotRecord;
  }
  entry.line = number;
  entry.text = line;
  entry.bytes = bytes;
  return Kind::Record;
}

}  // namespace record
