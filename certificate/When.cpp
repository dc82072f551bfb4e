/*
 * Turns a moment into local text: LocalText gives the date, time and offset from UTC,
 * LocalDatePlus a date some days on. Both cut the moment to whole seconds and ask record::ToLocal
 * for the local calendar fields, and both fall back to UTC when that fails.
 */
#include "When.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "LocalTime.h"

namespace certificate {

namespace {

// Days since 1970-01-01 of a civil date, for the offset without timegm (not on Windows).
std::int64_t DaysOf(int year, unsigned month, unsigned day) {
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                         std::chrono::day{day}};
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

}  // namespace

std::string LocalText(record::TimePoint time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::seconds>(time));
  std::tm local{};
  if (!record::ToLocal(seconds, local)) return record::FormatUtc(time);
  // Reading the local fields as if they were UTC and subtracting the true seconds leaves the
  // offset: 18:30:00 local for 09:30:00 UTC gives 32400 s, or 540 minutes.
  const std::int64_t asUtc = DaysOf(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                    static_cast<unsigned>(local.tm_mday)) *
                                 86400 +
                             local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const std::int64_t offset = (asUtc - static_cast<std::int64_t>(seconds)) / 60;
  // Split without the sign, since / and % on a negative number would make both parts negative:
  // -210 minutes prints as -03:30.
  const std::int64_t size = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', static_cast<int>(size / 60),
                static_cast<int>(size % 60));
  return text;
}

std::string LocalDatePlus(record::TimePoint time, int days) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::seconds>(time));
  std::tm local{};
  std::chrono::sys_days day;
  if (record::ToLocal(seconds, local)) {
    day = std::chrono::sys_days{std::chrono::year{local.tm_year + 1900} /
                                std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
                                std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  } else {
    day = std::chrono::floor<std::chrono::days>(time);
  }
  // Adds calendar days, so clock changes do not shift the result, and 365 is not always a year:
  // 2027-05-01 plus 365 is 2028-04-30.
  const std::chrono::year_month_day due{day + std::chrono::days{days}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(due.year()),
                static_cast<unsigned>(due.month()), static_cast<unsigned>(due.day()));
  return text;
}

}  // namespace certificate
