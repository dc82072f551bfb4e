// What the register and the settings take as typed, and the calendar they count in.
#include <gtest/gtest.h>

#include "Date.h"
#include "Due.h"
#include "References.h"
#include "Station.h"

namespace standards {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Only the spacing before the unit is normalised: "20kg" comes back as "20 kg", while the digits
// stay as typed. The cases pin the edges: six decimals pass and seven are refused, zero is refused
// however it is written, and units are case-sensitive.
TEST(Mass, TakenAsTheRegisterKeepsItOrRefused) {
  const struct {
    const char* typed;
    const char* kept;  // none: refused
  } cases[] = {
      {"20 kg", "20 kg"},
      {"20kg", "20 kg"},
      {"500 g", "500 g"},
      {"0.5 kg", "0.5 kg"},
      {"1.000001 t", "1.000001 t"},
      {"250 mg", "250 mg"},
      {"0 kg", nullptr},
      {"0.000 g", nullptr},
      {"20", nullptr},
      {"kg", nullptr},
      {"20 lb", nullptr},
      {"20  kg", nullptr},
      {"20 KG", nullptr},
      {"-5 kg", nullptr},
      {"1e3 g", nullptr},
      {".5 kg", nullptr},
      {"5. kg", nullptr},
      {"1.0000001 kg", nullptr},
      {"1234567890 g", nullptr},
      {"20 kg ", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> kept = MassText(c.typed);
    if (c.kept == nullptr) {
      // value_or gives the message something to print, since it is built only when a value was
      // returned against expectation.
      EXPECT_FALSE(kept) << "'" << c.typed << "' taken as '" << kept.value_or("") << "'";
    } else {
      EXPECT_EQ(kept, std::optional<std::string>(c.kept)) << c.typed;
    }
  }
}

TEST(WeightId, LettersDigitsAndThreeMarksUpTo32) {
  const struct {
    std::string id;
    bool ok;
  } cases[] = {
      {"W20", true},
      {"JCSS-0123_a.1", true},
      {"7", true},
      {std::string(32, 'a'), true},
      {std::string(33, 'a'), false},
      {"", false},
      {"-W20", false},
      {".hidden", false},
      {"W 20", false},
      {"W/20", false},
      {"分銅1", false},
      {"W20\n", false},
  };
  // IdProblem returns a problem or nothing, so an acceptable id is one with no value.
  for (const auto& c : cases) EXPECT_EQ(!IdProblem(c.id).has_value(), c.ok) << c.id;
}

// The limit sits between 200 and 201 characters, tried with one-byte letters. The bytes 0xff and
// 0xfe never occur in UTF-8, so the last case is refused whatever its length.
TEST(Certificate, AnyTextButControlsAndBrokenUtf8) {
  EXPECT_FALSE(CertificateProblem("JCSS 0123-45 / 証明書第5号"));
  EXPECT_FALSE(CertificateProblem(std::string(200, 'x')));
  EXPECT_TRUE(CertificateProblem(std::string(201, 'x')));
  EXPECT_TRUE(CertificateProblem(""));
  EXPECT_TRUE(CertificateProblem("line\nbreak"));
  EXPECT_TRUE(CertificateProblem("esc\x1b[2J"));
  EXPECT_TRUE(CertificateProblem("\xff\xfe"));
}

TEST(AssetTag, AnyTextButControlsAndBrokenUtf8UpTo64Bytes) {
  EXPECT_FALSE(AssetProblem("QA-0042"));
  EXPECT_FALSE(AssetProblem("資産 42"));
  EXPECT_FALSE(AssetProblem(std::string(64, 'a')));
  EXPECT_TRUE(AssetProblem(std::string(65, 'a')));
  EXPECT_TRUE(AssetProblem(""));
  EXPECT_TRUE(AssetProblem("a\tb"));
  // 0xc3 opens a two-byte UTF-8 sequence, and here the text ends before its second byte.
  EXPECT_TRUE(AssetProblem("\xc3"));
}

TEST(Dates, OnlyRealDaysInTheOneForm) {
  EXPECT_EQ(ParseDate("2024-02-29"), Date(year{2024}, month{2}, day{29}));
  EXPECT_EQ(ParseDate("2026-12-31"), Date(year{2026}, month{12}, day{31}));
  for (const char* bad : {"2025-02-29", "2025-13-01", "2025-00-10", "2025-2-01", "2025-02-1",
                          "25-02-01", "2025/02/01", "2025-02-01T00:00", " 2025-02-01", ""})
    EXPECT_FALSE(ParseDate(bad)) << bad;
  // The year is padded to four digits, so 987 becomes "0987" and the text keeps its fixed width.
  EXPECT_EQ(FormatDate(Date(year{987}, month{3}, day{4})), "0987-03-04");
}

TEST(Dates, DaysCountAcrossMonthsYearsAndLeapDays) {
  const Date d(year{2024}, month{2}, day{28});
  EXPECT_EQ(AddDays(d, 1), Date(year{2024}, month{2}, day{29}));
  EXPECT_EQ(AddDays(d, 2), Date(year{2024}, month{3}, day{1}));
  // 29 February 2024 falls within the span and uses up one day, so 365 days from 28 February end
  // on the 27th, not the 28th.
  EXPECT_EQ(AddDays(d, 365), Date(year{2025}, month{2}, day{27}));
  EXPECT_EQ(DaysBetween(d, AddDays(d, 400)), 400);
  EXPECT_EQ(DaysBetween(AddDays(d, 400), d), -400);
}

TEST(InDate, ThroughItsDueDayAndNotAfter) {
  const Weight w{"W1", "C", "1 kg", "2026-03-31"};
  EXPECT_TRUE(InDate(w, Date(year{2026}, month{3}, day{30})));
  EXPECT_TRUE(InDate(w, Date(year{2026}, month{3}, day{31})));
  EXPECT_FALSE(InDate(w, Date(year{2026}, month{4}, day{1})));
  // A due date that cannot be read counts as out of date, even when asked about a day as early as
  // 2000-01-01.
  EXPECT_FALSE(InDate(Weight{"W1", "C", "1 kg", "someday"}, Date(year{2000}, month{1}, day{1})));
}

// Ten years means 10 x 365 = 3650 days, without leap days; both ends of the range are accepted.
TEST(Interval, WholeDaysFromOneToTenYears) {
  EXPECT_EQ(IntervalOf("1"), 1);
  EXPECT_EQ(IntervalOf("365"), 365);
  EXPECT_EQ(IntervalOf("3650"), 3650);
  // The last value does not fit a 32-bit integer, so it must be refused and not wrapped into the
  // range.
  for (const char* bad : {"0", "3651", "-1", "+30", "30d", "1.5", "", "99999999999"})
    EXPECT_FALSE(IntervalOf(bad)) << bad;
}

}  // namespace
}  // namespace standards
