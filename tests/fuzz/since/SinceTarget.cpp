// The --since date: whatever it accepts names one moment, and that moment read back in
// the forms the tool writes names the same moment again.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "History.h"
#include "Property.h"
#include "Record.h"

namespace {

using record::ParseSince;
using record::TimePoint;

// POSIX rules, so that no tzdata is needed: UTC, a zone without summer time, the clocks
// changing in March and November, the southern half with the change over the new year,
// and a half-hour offset.
constexpr const char* kZones[] = {"UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0",
                                  "AEST-10AEDT,M10.1.0,M4.1.0/3", "ACST-9:30"};

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  [[noreturn]] void Broken(const std::string& what, const char* zone) const {
    fuzz::Broken(what + " (TZ=" + zone + ")", data, size);
  }
};

bool Plain(TimePoint t) {
  // Years the text forms have four digits for, with a day's margin for the zones.
  using namespace std::chrono;
  const year y = year_month_day{floor<days>(t)}.year();
  return y >= year{1} && y <= year{9998};
}

void Check(const Input& in, const std::string& text, const char* zone) {
  const auto since = ParseSince(text);
  // Other spellings of the same moment: the separator and Z in either case.
  if (text.size() > 10 && (text[10] == 'T' || text[10] == 't' || text[10] == ' ')) {
    for (const char separator : {'T', 't', ' '}) {
      std::string other = text;
      other[10] = separator;
      if (other.back() == 'Z' || other.back() == 'z') other.back() = other.back() ^ ('Z' ^ 'z');
      if (ParseSince(other) != since)
        in.Broken("\"" + fuzz::Escaped(other) + "\" does not parse as the same moment", zone);
    }
  }
  if (!since || !Plain(*since)) return;
  const TimePoint t = *since;

  const std::string utc = record::FormatUtc(t);
  if (ParseSince(utc) != t) in.Broken("its UTC form " + utc + " parses to another moment", zone);
  if (record::ParseUtc(utc) != t)
    in.Broken("the record's reader takes " + utc + " otherwise", zone);

  // In local time: the same moment, or, where the clocks were set back, the later of the
  // two moments that show the same.
  const std::string local = record::LocalTimeText(t, true);
  const auto back = ParseSince(local);
  const TimePoint later = t + std::chrono::hours{1};
  if (back != t && !(back == later && record::LocalTimeText(later, true) == local))
    in.Broken("its local form \"" + local + "\" (" + utc + ") parses to " +
                  (back ? record::FormatUtc(*back) : std::string("nothing")),
              zone);

  // A local date and time given to the second is shown as given; a date alone is that
  // day's start, whenever the day begins.
  const bool offset = text.size() > 11 && text.find_first_of("Zz+-", 11) != std::string::npos;
  if (!offset && text.size() == 19 && text.compare(11, 2, "24") != 0 &&
      local.compare(0, 19, text.substr(0, 10) + " " + text.substr(11)) != 0)
    in.Broken("the local time given is shown as \"" + local + "\"", zone);
  if (text.size() == 10) {
    if (local.compare(0, 10, text) != 0)
      in.Broken("the day's start is shown on another day: " + local, zone);
    const auto before = t - std::chrono::milliseconds{1};
    if (record::LocalTimeText(before).compare(0, 10, text) == 0)
      in.Broken("the day had begun before its start: " + record::LocalTimeText(before, true), zone);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Longer than any date with a fraction the tool would be given.
  if (size > 64) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Input in{data, size};
  for (const char* zone : kZones) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    Check(in, text, zone);
  }
  return 0;
}
