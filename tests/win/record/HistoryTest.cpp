// The history's local times on Windows, where the C library's own zone rules give them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include "History.h"
#include "RecordFile.h"
#include "TestFolder.h"

namespace record {
namespace {

// Japan has no summer time, so the figures below hold all year.
class JapanTime : public testing::Test {
 protected:
  // The old value is copied before _putenv_s, which may invalidate the pointer from getenv. In TZ
  // the sign is reversed: JST-9 is nine hours ahead of UTC.
  JapanTime() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::_putenv_s("TZ", "JST-9");
    ::_tzset();
  }
  // An empty value makes _putenv_s remove the variable, so a TZ that was not set is unset again.
  ~JapanTime() override {
    ::_putenv_s("TZ", saved_ ? saved_->c_str() : "");
    ::_tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(JapanTime, SinceAndTheTableInLocalTime) {
  // A date alone means local midnight: 00:00 less nine hours is 15:00 UTC on the day before.
  EXPECT_EQ(FormatUtc(*ParseSince("2025-05-01")), "2025-04-30T15:00:00.000Z");
  EXPECT_EQ(FormatUtc(*ParseSince("2025-05-01T09:30")), "2025-05-01T00:30:00.000Z");
  EXPECT_EQ(LocalTimeText(*ParseUtc("2025-05-01T00:10:00.250Z"), true), "2025-05-01 09:10:00.250");

  nxr4test::TestFolder folder;
  const auto file = folder.Path() / L"records.jsonl";
  Record r;
  r.program = "nxr4ctl";
  r.operation = Operation::Zero;
  r.ok = true;
  r.port = "COM5";
  // One millisecond apart, on either side of midnight in Japan: the first is 23:59:59.999 on April
  // 30 and is filtered out, the second is exactly the limit and is kept.
  for (const char* time : {"2025-04-30T14:59:59.999Z", "2025-04-30T15:00:00.000Z"}) {
    r.time = *ParseUtc(time);
    ASSERT_FALSE(AppendLine(file, RecordLine(r)).has_value());
  }
  std::ostringstream table;
  const Filter since{ParseSince("2025-05-01"), std::nullopt, std::nullopt};
  EXPECT_TRUE(WriteHistory(file, since, Form::Table, table).empty());
  EXPECT_NE(table.str().find("2025-05-01 00:00:00"), std::string::npos) << table.str();
  EXPECT_EQ(table.str().find("2025-04-30"), std::string::npos) << table.str();
}

}  // namespace
}  // namespace record
