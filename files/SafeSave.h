#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// Replaces the file with text, whole or not at all: the text goes into a new file in the
// same folder, is synced to the disk and renamed over the old one, so that a failure at any
// step leaves the old file as it was. An existing file keeps its permissions and a link its
// place (the file it leads to is replaced); a new file gets 0666 less the umask.
// Returns why it failed (the system's words), nothing when it worked.
std::optional<std::string> SaveWhole(const std::string& file, std::string_view text);

// The whole file into text; why it could not be read (the system's words) otherwise. A
// folder is not readable as a file.
std::optional<std::string> ReadWhole(const std::string& file, std::string& text);

// Whether this process may make files in the folder.
bool MayWriteIn(const std::filesystem::path& folder);

}  // namespace files
