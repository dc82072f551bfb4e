// The quick copy of the font: made once from the system's font and kept under a name that
// says which file, of which size and time, and which face it was made from, so that a font
// updated by the system is made again rather than mistaken for the old one.
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

#include "CertificateFont.h"
#include "CompactFont.h"
#include "SafeSave.h"

namespace certificate {

namespace {

namespace fs = std::filesystem;

// A collection of faces is some 10 MB (MS Gothic); anything far larger is no font of ours.
constexpr std::size_t kFontLimit = 64 * 1024 * 1024;

// "ipag-6235344-13315...-f-v1.ttf": the stem, size, time, face (f: a single font's file) and
// the version of CompactFont's layout.
std::optional<std::string> CopyName(const fs::path& file, const Font& font) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  const auto time = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  // The clock's epoch is the library's own and may lie after the file's time.
  const auto ticks = static_cast<std::uint64_t>(time.time_since_epoch().count());
  const std::u8string stem = file.stem().u8string();
  return std::string(stem.begin(), stem.end()) + "-" + std::to_string(size) + "-" +
         std::to_string(ticks) + "-" + (font.index ? std::to_string(*font.index) : "f") + "-v1.ttf";
}

}  // namespace

Font QuickFont(const Font& font) {
  const fs::path source(font.file);
  const auto folder = FontCacheFolder();
  const auto name = CopyName(source, font);
  if (!folder || !name) return font;
  const fs::path copy = *folder / *name;
  std::error_code ec;
  if (fs::is_regular_file(copy, ec)) {
    if (auto file = FontFileName(copy)) return Font{*file, std::nullopt};
    return font;
  }
  std::string bytes;
  if (files::ReadWhole(font.file, bytes, kFontLimit)) return font;
  const auto compact = CompactFont(bytes, font.index);
  if (!compact) return font;
  fs::create_directories(*folder, ec);
  const std::u8string path = copy.u8string();  // files:: take UTF-8 on every system
  if (ec || files::SaveWhole(std::string(path.begin(), path.end()), *compact)) return font;
  // Copies of an older file of that name are of no more use.
  const std::string stem = name->substr(0, name->find('-') + 1);
  for (const auto& entry : fs::directory_iterator(*folder, ec)) {
    const std::u8string other = entry.path().filename().u8string();
    if (entry.path() != copy && std::string(other.begin(), other.end()).starts_with(stem))
      fs::remove(entry.path(), ec);
  }
  if (auto file = FontFileName(copy)) return Font{*file, std::nullopt};
  return font;
}

}  // namespace certificate
