#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "FileKind.h"
#include "Record.h"

// Where the record lives and how a line gets into it without ever tearing another.
namespace record {

// $XDG_DATA_HOME/nxr4cal/records.jsonl, else ~/.local/share/nxr4cal/records.jsonl; on
// Windows %LOCALAPPDATA%\nxr4cal\records.jsonl.
std::filesystem::path RecordPath();

// Why a line could not be added.
struct AppendFailure {
  int error = 0;     // errno; Windows' own code there
  std::string step;  // what was being done, in UTF-8: "mkdir /path", "open", "write", ...
  std::optional<FileKind> notRegular{};  // the record's path is this, and error is 0
};
// The system's words for it: "ENOTDIR: Not a directory", or on Windows
// "ERROR_PATH_NOT_FOUND: The system cannot find the path specified"; for a path that is no
// regular file "a FIFO (named pipe), not a regular file".
std::string CauseText(const AppendFailure& failure);

// Appends one whole line (ending in '\n') under an exclusive lock, with one write, and
// waits until it is on the disk. The folder is made (0700) and the file (0600) when
// missing; on Windows both take the rights of the folder they are in. A file left ending
// in a torn line gets a line end first, so the torn line costs only itself. Nothing when
// it worked.
// The line goes in as given, outside the chain: for a record of a program's own, and for
// tests and benchmarks that build a file as an older version wrote it.
std::optional<AppendFailure> AppendLine(const std::filesystem::path& file, std::string_view line);

// The record as a link of the chain: under the same lock, its seq and prev are set from
// the file's tail (Chain.h), then it is appended as AppendLine does. What both programs
// record goes in this way.
std::optional<AppendFailure> AppendRecord(const std::filesystem::path& file, Record record);

}  // namespace record
