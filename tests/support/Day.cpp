/*
 * Moves today's local date by calendar days, not by seconds, so a day of 23 or 25 hours cannot
 * shift the result.
 */
#include "Day.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace testsupport {

std::string Day(int days) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::chrono::year_month_day today{
      std::chrono::year{local.tm_year + 1900},
      std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
      std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  // A bare day count carries over months and years: 2024-02-28 with days 2 gives 2024-03-01.
  const std::chrono::year_month_day day{std::chrono::sys_days{today} + std::chrono::days{days}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

}  // namespace testsupport
