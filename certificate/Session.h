#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "Certificate.h"

namespace certificate {

// How far from the load calibration an operation may lie and still belong to its session.
inline constexpr std::chrono::hours kSessionSpan{8};

// The session of lines[load], which must be a load calibration. lines are in file order.
Session FindSession(const std::vector<Line>& lines, std::size_t load);

}  // namespace certificate
