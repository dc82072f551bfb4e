/*
 * Walks a shortcut from front to back: the fixed header, an optional ID list that is skipped, the
 * link info with the target's path, then the counted strings up to the working directory. Each
 * part's position depends on the sizes of those before it, so none can be left out of the walk.
 * Lengths are checked through Bytes::Has before reading, and a file that falls short gives
 * nullopt.
 */
#include "ShellLink.h"

#include <cstdint>

#include "Programs.h"

namespace winmsi {

namespace {

// The parts of the format read here.
constexpr std::uint32_t kHeaderSize = 0x4C;
// The flags from here to kIsUnicode are bits of the header's flags; kVolumeIdAndLocalBasePath
// belongs to the link info's own.
constexpr std::uint32_t kHasIdList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kHasName = 0x04;
constexpr std::uint32_t kHasRelativePath = 0x08;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x01;

class Bytes {
 public:
  explicit Bytes(std::string data) : data_(std::move(data)) {}
  // Subtracting instead of adding at and n keeps a huge length from wrapping round and passing.
  bool Has(std::size_t at, std::size_t n) const {
    return at <= data_.size() && n <= data_.size() - at;
  }
  // Little-endian, and without a bounds check: the caller asks Has first.
  std::uint32_t U16(std::size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
  std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }
  // A zero-terminated ANSI string.
  std::optional<std::string> Text(std::size_t at) const {
    // Text that reaches the end of the file without a zero is refused, not cut short.
    const std::size_t end = at < data_.size() ? data_.find('\0', at) : std::string::npos;
    if (end == std::string::npos) return std::nullopt;
    return data_.substr(at, end - at);
  }
  // `n` characters of `unit` bytes each (UTF-16 when 2), narrowed: what is looked at here
  // is ASCII.
  std::string Chars(std::size_t at, std::size_t n, std::size_t unit) const {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t c = unit == 2 ? U16(at + 2 * i) : Byte(at + i);
      text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
  }

 private:
  std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(data_[at]); }
  std::string data_;
};

}  // namespace

std::optional<ShellLink> ReadShellLink(const std::filesystem::path& file) {
  const Bytes b(ReadFile(file));
  if (!b.Has(0, kHeaderSize) || b.U32(0) != kHeaderSize) return std::nullopt;
  const std::uint32_t flags = b.U32(0x14);
  std::size_t at = kHeaderSize;
  if (flags & kHasIdList) {
    if (!b.Has(at, 2)) return std::nullopt;
    // The list's size leaves out its own two bytes: a size of 20 moves from 76 to 98.
    at += 2 + b.U16(at);
  }
  // 28 bytes reach to the end of the last field read below, four bytes at offset 24.
  if (!(flags & kHasLinkInfo) || !b.Has(at, 28)) return std::nullopt;
  const std::size_t info = at;
  const std::uint32_t infoSize = b.U32(info);
  if (!(b.U32(info + 8) & kVolumeIdAndLocalBasePath) || !b.Has(info, infoSize)) return std::nullopt;
  const auto base = b.Text(info + b.U32(info + 16));
  // Both offsets count from the start of the link info, and the full path is the two texts joined;
  // the suffix may be empty.
  const auto suffix = b.Text(info + b.U32(info + 24));
  if (!base || !suffix) return std::nullopt;
  ShellLink link{*base + *suffix, {}};

  // The strings after it, each a count of characters and the characters.
  at = info + infoSize;
  const std::size_t unit = flags & kIsUnicode ? 2 : 1;
  // The strings stand in this order, each present only if its flag is set, so the first two must
  // be stepped over to reach the working directory.
  for (const std::uint32_t string : {kHasName, kHasRelativePath, kHasWorkingDir}) {
    if (!(flags & string)) continue;
    if (!b.Has(at, 2)) return std::nullopt;
    // The count is of characters, not bytes: 10 characters of UTF-16 take 20 bytes after the
    // count.
    const std::size_t n = b.U16(at);
    if (!b.Has(at + 2, n * unit)) return std::nullopt;
    // Wine counts the terminating zero too.
    if (string == kHasWorkingDir) link.workingDirectory = b.Chars(at + 2, n, unit).c_str();
    at += 2 + n * unit;
  }
  return link;
}

}  // namespace winmsi
