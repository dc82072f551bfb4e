#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Connection.h"
#include "History.h"
#include "Ship.h"

// Reading the central record back: the lines of every station (or one), filtered by the
// server with the history's filters, parsed as the local record's lines are.
namespace central {

struct CentralRecords {
  record::Records records;            // entry.line: the row's place in the answer, from 1
  std::vector<std::string> stations;  // by entry.line - 1
};

// The rows in time order (then station and seq). Throws Failure, also when the answer is
// larger than kAnswerLimit: a filter narrows it.
inline constexpr std::size_t kAnswerLimit = std::size_t{1} << 30;
CentralRecords FetchRecords(Connection& c, const record::Filter& filter,
                            const std::optional<std::string>& station);

// One station's rows as the server holds them: id, seq and hash.
struct Held {
  std::string id;
  std::optional<std::int64_t> seq;
  std::string hash;
};
std::vector<Held> HeldOf(Connection& c, const std::string& station);

// The station's local record against the server's copy.
struct Comparison {
  std::size_t same = 0;
  std::size_t pending = 0;  // local lines the server does not hold yet
  struct Changed {
    std::size_t line;
    std::optional<std::int64_t> seq;
  };
  std::vector<Changed> changed;  // held under the same id with other bytes
  std::vector<Held> missing;     // on the server, not in the local file, by seq
  std::optional<std::int64_t> localLastSeq;
  bool Intact() const { return changed.empty() && missing.empty(); }
};
Comparison Compare(const std::vector<Line>& local, const std::vector<Held>& held);

}  // namespace central
