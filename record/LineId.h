#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A line's own id, which the central record keeps it under: the same line shipped twice is
// stored once, and another line under the same id is a conflict.
namespace record {

// n bytes from the system's random source (getrandom on Linux, BCryptGenRandom on
// Windows); false when it gave none, with errno set (on Windows, GetLastError).
bool RandomBytes(unsigned char* out, std::size_t n);

// A random UUID (RFC 9562, version 4), in lowercase: what each new line carries as "id".
std::optional<std::string> NewLineId();

// The id of a line written before lines had one: a UUID of version 8 made of the SHA-256
// of the station, the line's number in the file and the line's hash, so that every sync
// finds the same id for it and two equal old lines of a file stay two.
std::string DerivedLineId(std::string_view station, std::size_t line, std::string_view hash);

// Whether text is a UUID in the 8-4-4-4-12 form, in lowercase hex.
bool IsLineId(std::string_view text);

}  // namespace record
