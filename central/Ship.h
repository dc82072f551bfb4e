#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Connection.h"
#include "Reader.h"

// Store-and-forward: the station's lines that the central record lacks, shipped in
// batches of one transaction each, each line stored once whatever happens in between.
namespace central {

// A line of the local record as it ships: its id (its own, or derived for a line written
// before ids) and the hash of its bytes.
struct Line {
  const record::Entry* entry = nullptr;
  std::string id;
  std::string hash;
};

// Every whole record of the local file, in order. Lines whose "id" is there but no UUID go
// to `unfit`, with why: they cannot ship.
std::vector<Line> LinesOf(const record::Records& records, const std::string& station,
                          std::vector<std::string>& unfit);

struct Conflict {
  std::size_t line = 0;  // in the local file
  std::optional<std::int64_t> seq;
  std::string id;
  std::string why;
};

// The station's last chained line on the server, and how many it holds.
struct ServerHead {
  std::optional<std::int64_t> seq;
  std::string id;
  std::string hash;
  std::int64_t rows = 0;
  std::int64_t unchained = 0;               // rows without seq: lines from before the chain
  std::optional<std::string> lastReceived;  // when the newest row came, as the server says
};
ServerHead HeadOf(Connection& c, const std::string& station);

// What the server lacks, in the file's order. Known from the server alone: when the line
// at the server's highest seq is the local line of that seq (the same id), the lines after
// it, and the lines without seq when the server holds fewer of them; otherwise (a record
// begun anew, a server restored from an older backup with other lines) every local line
// whose id the server does not hold.
// Lines whose id the server holds for this station with another hash are not pending:
// they go to `conflicts` when given.
std::vector<const Line*> Pending(Connection& c, const std::string& station,
                                 const std::vector<Line>& lines,
                                 std::vector<Conflict>* conflicts = nullptr);

struct Shipped {
  std::size_t stored = 0;   // new on the server
  std::size_t already = 0;  // there already, the same
  std::size_t batches = 0;
  std::vector<Conflict> conflicts;  // the same id with other content: kept out
};

inline constexpr std::size_t kBatchLines = 2000;

// Ships them in batches of `batch` lines, one transaction each: INSERT ... ON CONFLICT (id)
// DO NOTHING, then each line that was not stored is compared with the row under its id.
// after(batch's result so far) is called after each commit. Throws Failure; the batches
// committed before stay.
Shipped Ship(Connection& c, const std::string& station, const std::vector<const Line*>& pending,
             std::size_t batch = kBatchLines,
             const std::function<void(const Shipped&)>& after = {});

}  // namespace central
