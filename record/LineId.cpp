/*
 * Makes and recognises the ids of record lines. A new line's id is random and a derived one is cut
 * from a SHA-256, but both pass through one formatter, so they differ only in the version digit
 * and in where their 16 bytes come from. The check tests form alone and accepts either.
 */
#include "LineId.h"

#include <array>

#include "Sha256.h"

namespace record {

namespace {

std::string UuidText(std::array<unsigned char, 16> bytes, unsigned version) {
  // The high half of byte 6 gives way to the version: 0xab becomes 0x4b for version 4, so the
  // third group starts with 4.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | (version << 4));
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // the RFC's variant
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

}  // namespace

std::optional<std::string> NewLineId() {
  std::array<unsigned char, 16> bytes{};
  if (!RandomBytes(bytes.data(), bytes.size())) return std::nullopt;
  return UuidText(bytes, 4);
}

std::string DerivedLineId(std::string_view station, std::size_t line, std::string_view hash) {
  std::string input = "nxr4cal line id";
  input += '\0';
  input += station;
  input += '\0';
  input += std::to_string(line);
  input += '\0';
  input += hash;
  const Digest digest = Sha256().Of(input);
  std::array<unsigned char, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = digest[i];
  return UuidText(bytes, 8);
}

bool IsLineId(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace record
