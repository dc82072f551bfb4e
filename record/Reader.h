#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Record.h"

// Reading the record back: every whole record in order, and a warning for each line that
// is not one (torn by a crash, or written by something else).
namespace record {

struct Entry {
  std::size_t line = 0;  // 1-based
  // Both held by its Records: the line as stored without its line end (LF or CR LF), and
  // its exact bytes but the LF, which its hash is of.
  std::string_view text;
  std::string_view bytes;
  Record record;  // record.seq and record.prev: its link, when it is chained
};

// The line's hash, as the next line's prev and a head hold it: SHA-256 of its bytes,
// lowercase hex. A certificate prints it to point at its line.
std::string HashOf(const Entry& entry);

struct Skipped {
  std::size_t line = 0;
  std::string why;
};

struct Records {
  std::vector<Entry> entries;
  std::vector<Skipped> skipped;
  std::shared_ptr<const void> content;  // holds what the entries' texts point into
};

// Called for each whole record in order. The entry is reused for the next: copy what is
// to be kept (a history of many thousands shows them without holding them all).
using EachRecord = std::function<void(const Entry&)>;

// The record file, one record at a time; returns the lines that are no record. A missing
// file has no records. Throws std::system_error when it exists but cannot be read.
std::vector<Skipped> ScanRecords(const std::filesystem::path& file, const EachRecord& each);

// All of it at once: the lines of a record file's content, or the file itself.
Records ParseRecords(std::string_view content);
Records ReadRecords(const std::filesystem::path& file);

// "path:line: why; skipped", for a warning on standard error.
std::string WarningText(const std::filesystem::path& file, const Skipped& skipped);

}  // namespace record
