#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Certificate.h"
#include "RecordLines.h"

namespace certificate {

// Which calibration to certify: the record's last successful load calibration, a line
// number, or a seq.
struct Wanted {
  enum class By { LastGood, Line, Seq } by = By::LastGood;
  std::uint64_t n = 0;
};

struct Found {
  std::optional<std::size_t> at;  // the line asked for, in lines
  // In file order: the lines within kSessionSpan of it, read outwards from it until the
  // first beyond the span on either side, and before them the unit's last line with
  // settings, wherever it is; what FindSession needs.
  std::vector<Line> lines;
  std::optional<std::string> notRecord;  // By::Line: why that line is no record
  std::size_t lastLine = 0;  // By::Line, no such line: the file's last that is not blank
};

// Reads only what the line asked for needs: the last good load is searched from the end,
// a seq by halving the file (seqs increase along it), a line number by counting line ends.
Found Find(record::RecordLines& file, const Wanted& wanted);

}  // namespace certificate
