// Which units a record holds and when each is due: the last successful load calibration of
// each, by asset tag where one was given, with the interval the station gives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include "Due.h"
#include "RecordFile.h"
#include "SimProcess.h"

namespace standards {
namespace {

namespace fs = std::filesystem;
using record::Operation;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

const Date kToday(year{2026}, month{3}, day{1});

// Noon UTC of a day relative to the test's today: the same local date in the UTC zone the
// fixture runs in.
record::TimePoint DaysAgo(int days) {
  return record::TimePoint{std::chrono::sys_days{AddDays(kToday, -days)}.time_since_epoch() +
                           std::chrono::hours{12}};
}

record::Record Line(Operation op, bool ok, int daysAgo, const char* detail,
                    const char* asset = nullptr) {
  record::Record r;
  r.time = DaysAgo(daysAgo);
  r.program = "nxr4ctl";
  r.operation = op;
  r.ok = ok;
  if (detail != nullptr) {
    r.identifier = "NXR4";
    r.detail = detail;
  }
  if (asset != nullptr) r.asset = asset;
  return r;
}

class Due : public testing::Test {
 protected:
  Due() {
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  ~Due() override {
    if (savedTz_)
      ::setenv("TZ", savedTz_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  void Write(const std::vector<record::Record>& runs) {
    for (const record::Record& r : runs)
      ASSERT_FALSE(record::AppendLine(file_, record::RecordLine(r)));
  }
  std::vector<UnitDue> Scan(const Station& station) {
    std::vector<record::Skipped> skipped;
    auto units = ScanDue(file_, station, kToday, skipped);
    EXPECT_TRUE(skipped.empty());
    return units;
  }

  std::optional<std::string> savedTz_;
  simtest::ScratchConfig scratch_{"due"};
  const fs::path file_ = scratch_.Path() / "records.jsonl";
};

TEST_F(Due, EachUnitByItsLastGoodLoadAndItsOwnInterval) {
  Write({
      Line(Operation::Load, true, 400, "S100"),         // 1: superseded by line 3
      Line(Operation::Check, true, 200, "S300"),        // 2: never load-calibrated
      Line(Operation::Load, true, 100, "S100"),         // 3
      Line(Operation::Load, true, 40, "S200", "QA-7"),  // 4: known by its tag
      Line(Operation::Load, false, 10, "S100"),         // 5: failed: does not count
      Line(Operation::Zero, true, 9, "S100"),           // 6: a zero is no load calibration
      Line(Operation::Check, false, 8, nullptr),        // 7: a unit that never said who
      Line(Operation::Load, true, 5, "S200"),           // 8: the same unit without its tag
      Line(Operation::Load, true, 365, "S400"),         // 9: due today
  });
  Station station;
  station.unitIntervalDays["QA-7"] = 30;
  station.unitIntervalDays["NXR4/S999"] = 7;  // a unit not in the record changes nothing

  const std::vector<UnitDue> units = Scan(station);
  const struct {
    const char* key;
    std::size_t line;  // 0: never
    int interval;
    int daysLeft;
    bool overdue;
  } expected[] = {
      {"NXR4/S300", 0, 365, 0, true},    {"QA-7", 4, 30, -10, true},
      {"NXR4/S400", 9, 365, 0, false},   {"NXR4/S100", 3, 365, 265, false},
      {"NXR4/S200", 8, 365, 360, false},
  };
  ASSERT_EQ(units.size(), std::size(expected));
  for (std::size_t i = 0; i < units.size(); ++i) {
    const UnitDue& u = units[i];
    const auto& e = expected[i];
    EXPECT_EQ(u.key, e.key) << i;
    EXPECT_EQ(u.line, e.line) << e.key;
    EXPECT_EQ(u.calibrated.has_value(), e.line != 0) << e.key;
    EXPECT_EQ(u.intervalDays, e.interval) << e.key;
    EXPECT_EQ(u.daysLeft, e.daysLeft) << e.key;
    EXPECT_EQ(u.overdue, e.overdue) << e.key;
    if (e.line != 0) {
      EXPECT_EQ(u.due, AddDays(kToday, e.daysLeft)) << e.key;
    }
  }
  EXPECT_EQ(units[1].asset, "QA-7");
  EXPECT_EQ(units[1].detail, "S200");
}

TEST_F(Due, TheStationsIntervalCountsForUnitsWithoutTheirOwn) {
  Write({Line(Operation::Load, true, 100, "S100"), Line(Operation::Load, true, 100, "S200")});
  Station station;
  station.intervalDays = 90;
  station.unitIntervalDays["NXR4/S200"] = 120;
  const std::vector<UnitDue> units = Scan(station);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].key, "NXR4/S100");
  EXPECT_EQ(units[0].daysLeft, -10);
  EXPECT_TRUE(units[0].overdue);
  EXPECT_EQ(units[1].daysLeft, 20);
}

TEST_F(Due, NextDueOfALineIsItsLocalDatePlusItsUnitsInterval) {
  Station station;
  station.unitIntervalDays["QA-7"] = 30;
  EXPECT_EQ(NextDue(Line(Operation::Load, true, 0, "S1", "QA-7"), station), AddDays(kToday, 30));
  EXPECT_EQ(NextDue(Line(Operation::Load, true, 0, "S1"), station), AddDays(kToday, 365));
  EXPECT_FALSE(NextDue(Line(Operation::Load, true, 0, nullptr), station));
  EXPECT_EQ(UnitKey(Line(Operation::Load, true, 0, "S1", "QA-7")), "QA-7");
  EXPECT_EQ(UnitKey(Line(Operation::Load, true, 0, "S1")), "NXR4/S1");
}

TEST_F(Due, NoRecordNoUnits) {
  EXPECT_TRUE(Scan(Station{}).empty());
}

}  // namespace
}  // namespace standards
