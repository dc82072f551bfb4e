#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Record.h"

// Calendar days as the station counts them: dates in the local zone, as the technician
// reads them on the wall.
namespace standards {

using Date = std::chrono::year_month_day;

// YYYY-MM-DD exactly, a real day; none for anything else ("2025-2-1", "2025-02-30").
std::optional<Date> ParseDate(std::string_view text);
std::string FormatDate(Date date);

// The local date of a moment, and of now.
Date LocalDate(record::TimePoint time);
Date Today();

Date AddDays(Date date, int days);
// to - from in days: negative when to is before from.
int DaysBetween(Date from, Date to);

}  // namespace standards
