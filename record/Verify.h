#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Checking every link of the record's chain: which line is the first that does not follow
// from the one before it, and why; docs/record.md has the rules.
namespace record {

// The chain's last line as noted by someone: its seq and its hash.
struct Head {
  std::int64_t seq = 0;
  std::string hash;  // lowercase hex
  std::string Text() const { return std::to_string(seq) + ":" + hash; }
  friend bool operator==(const Head&, const Head&) = default;
};
// SEQ:HASH, SEQ a whole number from 1, HASH 64 hex digits of either case; none otherwise.
std::optional<Head> ParseHead(std::string_view text);

// A line within the chain that carries no seq: kept as found, held by the line after it.
struct Unlinked {
  enum Kind { Torn, Older, Foreign };
  Kind kind = Torn;  // Torn: cut short by a crash; Older: a record without seq, written
                     // by a version before the chain; Foreign: not a record of ours
  std::size_t line = 0;
  std::int64_t seq = 0;  // the place it takes in the chain
  bool held = false;     // a line after it holds its hash; false for the last line
};

struct ChainBreak {
  std::size_t line = 0;             // 1-based; past the end for a tail cut off
  std::optional<std::int64_t> seq;  // the line's seq, or the one that is missing
  std::string what;                 // what is wrong there, in words
};

struct Verdict {
  std::size_t lines = 0;              // every line, a torn last one too
  std::size_t beforeChain = 0;        // lines before the first that carries a seq
  std::optional<std::size_t> begins;  // the line of seq 1
  std::optional<Head> head;           // the last line that carries a seq
  std::size_t headLine = 0;
  std::vector<Unlinked> unlinked;  // the first kKeptUnlinked of them
  std::size_t unlinkedCount = 0;
  std::optional<ChainBreak> broken;       // the first break; none when intact
  std::optional<std::size_t> expectedAt;  // the line of the head noted, when given and there
  bool Intact() const { return !broken; }
};

inline constexpr std::size_t kKeptUnlinked = 100;

// The chain in a record file's content, and with expected whether that head is still in it.
Verdict VerifyContent(std::string_view content, const std::optional<Head>& expected = {});
// The same for the file, read under a shared lock. None when there is no such file;
// std::system_error when it cannot be read.
std::optional<Verdict> VerifyFile(const std::filesystem::path& file,
                                  const std::optional<Head>& expected = {});

}  // namespace record
