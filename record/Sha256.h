#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// SHA-256, from the system's own library: OpenSSL's libcrypto on Linux, CNG (BCrypt) on
// Windows. The chain of the record rests on it, so it is never written by hand.
namespace record {

using Digest = std::array<std::uint8_t, 32>;

// One hasher for many inputs: the library's algorithm is looked up once, not per line.
// Throws std::runtime_error when the library refuses, which it does only without memory.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  Digest Of(std::string_view bytes);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// 64 lowercase hex digits.
std::string HexOf(const Digest& digest);

// A line's hash as the chain and a head show it: SHA-256 of its exact bytes without the
// line end, in lowercase hex.
std::string LineHash(std::string_view line);

}  // namespace record
