#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Reader.h"

// The record file held whole (mapped where the system maps it), to read single lines out
// of it anywhere: a certificate needs a few lines near one, not the hundred thousand
// before them.
namespace record {

namespace reading {
class LineParser;
}

class RecordLines {
 public:
  // Read under the shared lock, as ScanRecords reads. A missing file has no lines; throws
  // std::system_error when it exists but cannot be read.
  explicit RecordLines(const std::filesystem::path& file);
  ~RecordLines();
  RecordLines(const RecordLines&) = delete;
  RecordLines& operator=(const RecordLines&) = delete;

  std::size_t Size() const { return all_.size(); }
  std::string_view All() const { return all_; }

  // Where the line that holds offset begins (offset itself when it is a line's start, or
  // Size()), and where the line after the one that begins at start begins (Size() at the
  // end).
  std::size_t StartOf(std::size_t offset) const;
  std::size_t NextOf(std::size_t start) const;
  // The start of line number (1-based); none when the file has fewer lines.
  std::optional<std::size_t> StartOfLine(std::size_t number) const;
  // The line number of the line that begins at start: the line ends before it, counted.
  std::size_t NumberAt(std::size_t start) const;
  // The number of the file's last line that is not blank; 0 when there is none.
  std::size_t LastLine() const;

  enum class Kind { Record, Blank, NotRecord };
  // The line that begins at start, read as ScanRecords reads it: entry filled (its line set
  // to number) for a record, why said for a line that is no record.
  Kind Read(std::size_t start, std::size_t number, Entry& entry, std::string* why = nullptr);

 private:
  std::shared_ptr<const void> owner_;
  std::string_view all_;
  std::unique_ptr<reading::LineParser> parser_;
};

}  // namespace record
