// The system's own CNG (bcrypt.dll): nothing to cross-build or ship for a hash.
#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include <memory>
#include <stdexcept>

#include "LineHash.h"

namespace certificate {

namespace {

// CNG handles are void pointers, so unique_ptr<void, ...> can own them; these deleters then run on
// every way out, the throws included.
struct CloseAlgorithm {
  void operator()(BCRYPT_ALG_HANDLE h) const { ::BCryptCloseAlgorithmProvider(h, 0); }
};
struct DestroyHash {
  void operator()(BCRYPT_HASH_HANDLE h) const { ::BCryptDestroyHash(h); }
};

}  // namespace

std::string LineHash(std::string_view line) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(
          ::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    throw std::runtime_error("Windows has no SHA-256 provider");
  const std::unique_ptr<void, CloseAlgorithm> ownAlgorithm(algorithm);
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)))
    throw std::runtime_error("Windows could not start a SHA-256 hash");
  // Declared after ownAlgorithm so that it is destroyed first: the hash goes before the provider
  // it was created from.
  const std::unique_ptr<void, DestroyHash> ownHash(hash);
  // BCryptHashData takes at most a ULONG at once.
  std::string_view rest = line;
  // An empty line skips the loop and gets the SHA-256 of no input.
  while (!rest.empty()) {
    // The cap fits a ULONG, so the cast loses nothing: 2.5 GiB goes in as parts of 1, 1 and 0.5
    // GiB.
    const ULONG part = static_cast<ULONG>(std::min<std::size_t>(rest.size(), 1u << 30));
    if (!BCRYPT_SUCCESS(::BCryptHashData(
            hash, reinterpret_cast<PUCHAR>(const_cast<char*>(rest.data())), part, 0)))
      throw std::runtime_error("Windows could not hash the line");
    rest.remove_prefix(part);
  }
  // BCryptFinishHash wants the exact digest length, 32 bytes for SHA-256, which become 64
  // lowercase digits.
  unsigned char digest[32];
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0)))
    throw std::runtime_error("Windows could not finish the SHA-256 hash");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

}  // namespace certificate
