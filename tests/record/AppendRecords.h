#pragma once

#include <filesystem>
#include <string>

// What each of two processes that record at once does, on Linux and on Windows: appends
// count records through the library, each a few kilobytes long, so that a write split by
// the system, or two interleaved, would show. The exit status: 0 when all went in.
int AppendRecords(const std::filesystem::path& file, const std::string& tag, int count);
