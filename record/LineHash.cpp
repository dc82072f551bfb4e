/*
 * Turns a line into the lowercase hex text of its hash.
 */
#include "Sha256.h"

namespace record {

std::string HexOf(const Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(digest.size() * 2, '0');
  for (std::size_t i = 0; i < digest.size(); ++i) {
    // High half first: 0xA7 becomes "a7".
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 0xF];
  }
  return hex;
}

std::string LineHash(std::string_view line) {
  // One hasher per thread is reused without sharing state between threads.
  thread_local Sha256 hasher;
  return HexOf(hasher.Of(line));
}

}  // namespace record
