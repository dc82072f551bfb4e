#pragma once

#include <filesystem>
#include <string>

// The program keeps text in UTF-8; a path's own characters are wide on Windows, and a
// narrow string given to a path there would be read in the ANSI code page.
namespace record {

// The path in UTF-8, for messages and records.
inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The path a UTF-8 name (an argument, a line of the record) stands for.
inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace record
