#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Record.h"

// Reading the record back: every whole record in order, and a warning for each line that
// is not one (torn by a crash, or written by something else).
namespace record {

struct Entry {
  std::size_t line = 0;  // 1-based
  std::string text;      // the line as stored, without its line end
  Record record;
};

struct Skipped {
  std::size_t line = 0;
  std::string why;
};

struct Records {
  std::vector<Entry> entries;
  std::vector<Skipped> skipped;
};

// The lines of a record file's content.
Records ParseRecords(std::string_view content);

// The record file; a missing file has no records. Throws std::system_error when it
// exists but cannot be read.
Records ReadRecords(const std::filesystem::path& file);

// "path:line: why; skipped", for a warning on standard error.
std::string WarningText(const std::filesystem::path& file, const Skipped& skipped);

}  // namespace record
