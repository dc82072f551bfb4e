/*
 * Converts between text, moments and calendar days. Parsing is strict and fixed in width, and day
 * arithmetic goes through sys_days, a plain count of days, so month ends and leap years need no
 * code here.
 */
#include "Date.h"

#include <cstdio>
#include <ctime>

#include "LocalTime.h"

namespace standards {

std::optional<Date> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t widths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < widths[i]; ++k) {
      const char c = text[starts[i] + k];
      if (c < '0' || c > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  // Digits alone do not make a day: 2025-02-30 builds a date without complaint, and ok() is what
  // refuses it.
  const Date date{std::chrono::year{parts[0]}, std::chrono::month{static_cast<unsigned>(parts[1])},
                  std::chrono::day{static_cast<unsigned>(parts[2])}};
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string FormatDate(Date date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

Date LocalDate(record::TimePoint time) {
  auto seconds = static_cast<std::time_t>(time.time_since_epoch().count() / 1000);
  // Division truncates toward zero, so moments before 1970 need a step down: -1 ms gives 0 with
  // remainder -1, corrected to second -1.
  if (time.time_since_epoch().count() % 1000 < 0) --seconds;
  std::tm local{};
  if (!record::ToLocal(seconds, local)) {
    // No local time for it: the UTC date is the nearest there is.
    return Date{std::chrono::floor<std::chrono::days>(time)};
  }
  // tm counts years from 1900 and months from 0.
  return Date{std::chrono::year{local.tm_year + 1900},
              std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
              std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

Date Today() {
  return LocalDate(record::Now());
}

Date AddDays(Date date, int days) {
  return Date{std::chrono::sys_days{date} + std::chrono::days{days}};
}

int DaysBetween(Date from, Date to) {
  return static_cast<int>((std::chrono::sys_days{to} - std::chrono::sys_days{from}).count());
}

}  // namespace standards
