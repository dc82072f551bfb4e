#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// How a new line joins the chain of the record: found from the file's end under the lock
// that serialises appends, so that two programs appending at once still chain in order.
// docs/record.md has the rules.
namespace record {

struct NextLink {
  std::int64_t seq = 1;
  std::optional<std::string> prev;  // none: the chain begins with the new line
  bool torn = false;                // the file ends in a torn line: a line end goes first
};

// How far back from the end an append looks for the last line that carries a seq. Lines
// of the record are a few kilobytes; past this the chain begins again.
inline constexpr std::uint64_t kTailLimit = 1 << 20;

// Reads n bytes at offset into out; false when the system refused (its error is kept).
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t n, char* out)>;

// The link that follows a file of size bytes: the seq of its last line that carries one,
// plus one for each line after it and one more, and the hash of its last line (a torn one
// too). Reads only the tail. None when a read failed.
std::optional<NextLink> NextLinkOf(std::uint64_t size, const ReadAt& read);

}  // namespace record
