#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace standards {

// A station file that cannot be read, is not what it should hold, or cannot be saved;
// the message names the file.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The file's JSON object; an empty one when there is no such file. Throws FileError.
nlohmann::json LoadObject(const std::filesystem::path& file);
// The object as the file's whole new content, its folder made when missing. Throws
// FileError.
void SaveObject(const std::filesystem::path& file, const nlohmann::json& object);

// "FILE: why" for a FileError.
std::string Where(const std::filesystem::path& file, std::string_view why);

}  // namespace standards
