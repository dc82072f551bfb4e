#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// Replaces the file with text, whole or not at all: the text goes into a new file in the
// same folder, is synced to the disk and renamed over the old one, so that a failure at any
// step leaves the old file as it was. An existing file keeps its permissions and a link its
// place (the regular file it leads to is replaced); a new file gets 0666 less the umask.
// What is there and is no regular file (a folder, a FIFO, a device, a link to one of them
// or to nothing) is refused and left alone. Returns why it failed (the system's words, or
// "a FIFO (named pipe), not a regular file"), nothing when it worked.
std::optional<std::string> SaveWhole(const std::string& file, std::string_view text);
// Why SaveWhole would refuse the file as it is now, before anything is done for it.
std::optional<std::string> SaveRefusal(const std::string& file);

// The most ReadWhole takes unless told otherwise: the small files a user hands in.
inline constexpr std::size_t kSmallFileLimit = 1024 * 1024;

// The whole file into text, at most limit bytes; why it could not be read otherwise (the
// system's words, "a folder, not a regular file", or that it is larger than the limit).
// Only a regular file (or a link to one) is read, and opening never waits: a FIFO or a
// device is refused, not read.
std::optional<std::string> ReadWhole(const std::string& file, std::string& text,
                                     std::size_t limit = kSmallFileLimit);

// ReadWhole's words for a file over the limit: "larger than 64 KiB (70000 bytes)".
inline std::string TooLargeText(std::size_t limit, std::size_t size) {
  const std::string most =
      limit % 1024 == 0 ? std::to_string(limit / 1024) + " KiB" : std::to_string(limit) + " bytes";
  return "larger than " + most + " (" + std::to_string(size) + " bytes)";
}

// Whether this process may make files in the folder.
bool MayWriteIn(const std::filesystem::path& folder);

}  // namespace files
