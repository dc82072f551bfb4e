#pragma once

#include <string>

#include "Record.h"

namespace certificate {

// The local date and time with the offset from UTC: "2025-05-01 18:30:00 +09:00"; the
// UTC text when the system knows no local time for it.
std::string LocalText(record::TimePoint time);

// The date a number of days after a moment's local date: "2026-05-01".
std::string LocalDatePlus(record::TimePoint time, int days);

}  // namespace certificate
