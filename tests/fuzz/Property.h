#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// For the targets that check properties of a parser: a broken property is a crash, so that
// libFuzzer keeps the input and the replay of a kept corpus fails on it.
namespace fuzz {

// Says what does not hold, with the input shown as escaped text, and aborts.
[[noreturn]] void Broken(const std::string& what, const std::uint8_t* data, std::size_t size);

// Printable ASCII as it is, everything else as \xNN.
std::string Escaped(const std::uint8_t* data, std::size_t size);
inline std::string Escaped(const std::string& text) {
  return Escaped(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace fuzz
