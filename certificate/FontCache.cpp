// The quick copy of the font: made once from the system's font and kept under a name that
// says which file, of which size and time, and which face it was made from, so that a font
// updated by the system is made again rather than mistaken for the old one. The name ends
// in the copy's SHA-256, checked before each use: libharu trusts a font's bytes (a cut-off
// file crashes it), so a copy spoilt in the cache is made again rather than handed over.
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

#include "CertificateFont.h"
#include "CompactFont.h"
#include "SafeSave.h"
#include "Sha256.h"

namespace certificate {

namespace {

namespace fs = std::filesystem;

// A collection of faces is some 10 MB (MS Gothic); anything far larger is no font of ours.
constexpr std::size_t kFontLimit = 64 * 1024 * 1024;
constexpr std::size_t kHashDigits = 64;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// "ipag-6235344-13315...-f-v1-": the stem, size, time, face (f: a single font's file) and
// the version of CompactFont's layout; the copy's hash and ".ttf" follow.
std::optional<std::string> Prefix(const fs::path& file, const Font& font) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  const auto time = fs::last_write_time(file, ec);
  if (ec) return std::nullopt;
  // The clock's epoch is the library's own and may lie after the file's time.
  const auto ticks = static_cast<std::uint64_t>(time.time_since_epoch().count());
  return Utf8(file.stem()) + "-" + std::to_string(size) + "-" + std::to_string(ticks) + "-" +
         (font.index ? std::to_string(*font.index) : "f") + "-v1-";
}

// The copy of that prefix in the folder whose bytes are still those its name says.
std::optional<fs::path> Kept(const fs::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = Utf8(entry.path().filename());
    if (!name.starts_with(prefix) || name.size() != prefix.size() + kHashDigits + 4 ||
        !name.ends_with(".ttf"))
      continue;
    std::string bytes;
    if (!files::ReadWhole(Utf8(entry.path()), bytes, kFontLimit) &&
        record::LineHash(bytes) == name.substr(prefix.size(), kHashDigits))
      return entry.path();
  }
  return std::nullopt;
}

}  // namespace

Font QuickFont(const Font& font) {
  const fs::path source(font.file);
  const auto folder = FontCacheFolder();
  const auto prefix = Prefix(source, font);
  if (!folder || !prefix) return font;
  if (const auto kept = Kept(*folder, *prefix)) {
    if (auto file = FontFileName(*kept)) return Font{*file, std::nullopt};
    return font;
  }
  std::string bytes;
  if (files::ReadWhole(font.file, bytes, kFontLimit)) return font;
  const auto compact = CompactFont(bytes, font.index);
  if (!compact) return font;
  std::error_code ec;
  fs::create_directories(*folder, ec);
  const fs::path copy = *folder / (*prefix + record::LineHash(*compact) + ".ttf");
  if (ec || files::SaveWhole(Utf8(copy), *compact)) return font;
  // Copies of that font file as it was before, or spoilt, are of no more use.
  const std::string stem = prefix->substr(0, prefix->find('-') + 1);
  for (const auto& entry : fs::directory_iterator(*folder, ec))
    if (entry.path() != copy && Utf8(entry.path().filename()).starts_with(stem))
      fs::remove(entry.path(), ec);
  if (auto file = FontFileName(copy)) return Font{*file, std::nullopt};
  return font;
}

}  // namespace certificate
