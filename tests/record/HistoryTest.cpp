// Reading the record back past what is not a record, and the history's filters and
// outputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "History.h"
#include "Reader.h"

namespace record {
namespace {

// Gives one stored record line without a line end, so callers add their own. The extra text goes
// in just before the closing brace and has to begin with a comma.
std::string Line(const std::string& time, const std::string& operation, const std::string& result,
                 const std::string& detail, const std::string& extra = "") {
  return R"({"time":")" + time + R"(","program":"nxr4cal","version":"0.1.0","user":"tanaka",)" +
         R"("host":"bench-3","operation":")" + operation + R"(","result":")" + result +
         R"(","message":"m","port":"COM5","device":"/dev/ttyUSB0","by_id":null,"speed":115200,)" +
         R"("identifier":"NXR4","detail":")" + detail +
         R"(","commands":["SON"],"reply":null,"duration_ms":12)" + extra + "}";
}

// One whole record, used entire or cut: its first 40 characters end inside the key program, after
// prog, which leaves no valid JSON.
const std::string kCheck = Line("2025-05-01T00:10:00.000Z", "check", "ok", "S100");

TEST(ParseRecords, SkipsWhatIsNotARecordAndNamesTheLine) {
  const struct {
    const char* name;
    std::string content;
    std::size_t records;
    std::vector<std::size_t> skippedLines;
  } cases[] = {
      {"empty", "", 0, {}},
      {"two whole", kCheck + "\n" + kCheck + "\n", 2, {}},
      {"torn last line", kCheck + "\n" + kCheck.substr(0, 40), 1, {2}},
      {"torn line in the middle",
       kCheck + "\n" + kCheck.substr(0, 40) + "\n" + kCheck + "\n",
       2,
       {2}},
      {"foreign JSON", "[1,2]\n" + kCheck + "\n{\"hello\":\"world\"}\n", 1, {1, 3}},
      {"text", "hello\n" + kCheck + "\n", 1, {1}},
      {"blank lines are no records and no harm", "\n" + kCheck + "\n  \n", 1, {}},
      {"CRLF line ends", kCheck + "\r\n" + kCheck + "\r\n", 2, {}},
      {"no line end at all", kCheck, 1, {}},
  };
  for (const auto& c : cases) {
    const Records records = ParseRecords(c.content);
    EXPECT_EQ(records.entries.size(), c.records) << c.name;
    std::vector<std::size_t> lines;
    for (const Skipped& s : records.skipped) lines.push_back(s.line);
    EXPECT_EQ(lines, c.skippedLines) << c.name;
  }
}

TEST(ParseRecords, WarningNamesFileAndLine) {
  const Records records = ParseRecords(kCheck + "\n" + kCheck.substr(0, 40));
  ASSERT_EQ(records.skipped.size(), 1u);
  EXPECT_EQ(WarningText("/home/t/records.jsonl", records.skipped[0]),
            "/home/t/records.jsonl:2: not a whole record (cut short, or not JSON); skipped");
  EXPECT_EQ(records.entries[0].line, 1u);
  EXPECT_EQ(records.entries[0].text, kCheck);
}

// Fixes the time zone for one test and puts the old one back afterwards, so no test leaves its
// zone to the next. tzset makes the C library take up the changed TZ.
class LocalTime : public testing::Test {
 protected:
  // Japan has no summer time, so the figures below hold all year.
  LocalTime() {
    const char* tz = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may not outlive the setenv that
    // follows.
    saved_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
  }
  ~LocalTime() override {
    if (saved_)
      ::setenv("TZ", saved_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  // Empty when TZ was not set at all; the destructor then unsets it instead of giving it a value.
  std::optional<std::string> saved_;
};

using History = LocalTime;

// Text without a zone is local time, here nine hours ahead of UTC: 2025-05-01 means its midnight,
// 15:00 UTC on 30 April. A given offset takes the place of the local zone: 09:30 at +02:00 is
// 07:30 UTC, and at -05:30 it is 15:00 UTC. Fractions round to the millisecond, so 15.9996 seconds
// carry into second 16. Hour 24 is taken with zero minutes and refused with one.
TEST_F(History, SinceTakesDatesAndTimes) {
  const struct {
    const char* text;
    const char* utc;  // null: refused
  } cases[] = {
      {"2025-05-01", "2025-04-30T15:00:00.000Z"},
      {"2025-05-01T09:30", "2025-05-01T00:30:00.000Z"},
      {"2025-05-01 09:30:15", "2025-05-01T00:30:15.000Z"},
      {"2025-05-01T09:30:00Z", "2025-05-01T09:30:00.000Z"},
      {"2025-05-01T09:30:00+02:00", "2025-05-01T07:30:00.000Z"},
      {"2025-05-01T09:30:00+0200", "2025-05-01T07:30:00.000Z"},
      {"2025-05-01T09:30:00+02", "2025-05-01T07:30:00.000Z"},
      {"2025-05-01T09:30:00-05:30", "2025-05-01T15:00:00.000Z"},
      {"2025-05-01t09:30z", "2025-05-01T09:30:00.000Z"},
      {"2025-05-01T09:30:15.250", "2025-05-01T00:30:15.250Z"},
      {"2025-05-01T09:30:15,5", "2025-05-01T00:30:15.500Z"},
      {"2025-05-01T09:30:15.9996", "2025-05-01T00:30:16.000Z"},  // rounds on
      {"2025-05-01T09", "2025-05-01T00:00:00.000Z"},
      {"2025-05-01T24:00", "2025-05-01T15:00:00.000Z"},  // the next local midnight
      {"yesterday", nullptr},
      {"2025-13-01", nullptr},
      {"2025-02-29", nullptr},
      {"20250501", nullptr},
      {" 2025-05-01", nullptr},
      {"2025-05-01T", nullptr},
      {"2025-05-01X09:30", nullptr},
      {"2025-05-01T9:30", nullptr},
      {"2025-05-01T24:01", nullptr},
      {"2025-05-01T09:30:60", nullptr},
      {"2025-05-01T09:30:15.", nullptr},
      {"2025-05-01T09:30:00+25:00", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto since = ParseSince(c.text);
    if (c.utc == nullptr) {
      EXPECT_FALSE(since.has_value()) << c.text;
    } else {
      ASSERT_TRUE(since.has_value()) << c.text;
      EXPECT_EQ(FormatUtc(*since), c.utc) << c.text;
    }
  }
}

// Where the clocks change: an hour skipped names no moment, an hour repeated names the later.
class SummerTime : public LocalTime {
 protected:
  // Runs after the LocalTime constructor, which has by then saved the original TZ, so the base
  // destructor still puts back the right value.
  SummerTime() {
    ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);  // New York's rules, without tzdata
    ::tzset();
  }
};

// In 2025 the clocks go forward on 9 March: 02:30 does not exist, while 03:30 is already four
// hours behind UTC, so 07:30. On 2 November 01:30 comes twice, at 05:30 and 06:30 UTC, and the
// second is taken.
TEST_F(SummerTime, SinceFollowsTheLocalClockChanges) {
  const struct {
    const char* text;
    const char* utc;  // null: refused
  } cases[] = {
      {"2025-07-01T12:00", "2025-07-01T16:00:00.000Z"},
      {"2025-03-09", "2025-03-09T05:00:00.000Z"},
      {"2025-03-09T02:30", nullptr},
      {"2025-03-09T03:30", "2025-03-09T07:30:00.000Z"},
      {"2025-11-02T01:30", "2025-11-02T06:30:00.000Z"},
  };
  for (const auto& c : cases) {
    const auto since = ParseSince(c.text);
    if (c.utc == nullptr) {
      EXPECT_FALSE(since.has_value()) << c.text;
    } else {
      ASSERT_TRUE(since.has_value()) << c.text;
      EXPECT_EQ(FormatUtc(*since), c.utc) << c.text;
    }
  }
}

TEST_F(History, FiltersCombine) {
  const Records records = ParseRecords(
      Line("2025-04-30T14:59:59.999Z", "check", "ok", "S100") + "\n" +  // 23:59:59 local
      Line("2025-04-30T15:00:00.000Z", "read", "ok", "S100") + "\n" +   // midnight local
      Line("2025-05-02T08:00:00.000Z", "read", "error", "T200") + "\n" +
      Line("2025-05-03T08:00:00.000Z", "zero", "ok", "S100") + "\n");
  const struct {
    const char* name;
    const char* since;  // null: not given, and so on
    const char* unit;
    const char* operation;
    std::vector<std::size_t> lines;
  } cases[] = {
      {"none", nullptr, nullptr, nullptr, {1, 2, 3, 4}},
      {"since a local date", "2025-05-01", nullptr, nullptr, {2, 3, 4}},
      {"unit", nullptr, "S100", nullptr, {1, 2, 4}},
      {"unit is matched whole", nullptr, "S10", nullptr, {}},
      {"operation", nullptr, nullptr, "read", {2, 3}},
      {"all three", "2025-05-01", "S100", "read", {2}},
  };
  for (const auto& c : cases) {
    Filter filter;
    if (c.since != nullptr) filter.since = ParseSince(c.since);
    if (c.unit != nullptr) filter.unit = c.unit;
    if (c.operation != nullptr) filter.operation = OperationNamed(c.operation);
    std::vector<std::size_t> lines;
    for (const Entry* entry : Select(records, filter)) lines.push_back(entry->line);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// Columns are as wide as their longest entry plus two spaces, so the 12 characters of /dev/ttyUSB1
// set the width of port. Write lists the new settings and then the old ones, and a null unit shows
// as a dash. The message appears on the failed load but not on the rows that went well.
TEST_F(History, TableInLocalTimeWithTheKeyValues) {
  const Records records =
      ParseRecords(Line("2025-05-01T00:10:00.000Z", "check", "ok", "S100") + "\n" +
                   Line("2025-05-01T00:11:00.000Z", "write", "ok", "S100",
                        R"(,"settings":{"decimal_point":2,"rate_hz":"960","full_scale":"050000"},)"
                        R"("before":{"decimal_point":0,"rate_hz":"4.7","full_scale":"123456"})") +
                   "\n" +
                   R"({"time":"2025-05-01T00:12:00.000Z","program":"nxr4ctl","operation":"load",)"
                   R"("result":"error","message":"荷重校正エラー ... NG","port":"/dev/ttyUSB1",)"
                   R"("detail":null,"load":"+050000","full_scale":"050000","operator":"佐藤"})"
                   "\n");
  std::ostringstream out;
  WriteTable(out, Select(records, {}));
  EXPECT_EQ(out.str(),
            "time                 program  operation  result  port          unit  values\n"
            "2025-05-01 09:10:00  nxr4cal  check      ok      COM5          S100  NXR4\n"
            "2025-05-01 09:11:00  nxr4cal  write      ok      COM5          S100  FS 050000, "
            "point 2, 960 Hz; before: FS 123456, point 0, 4.7 Hz\n"
            "2025-05-01 09:12:00  nxr4ctl  load       error   /dev/ttyUSB1  -     load +050000; "
            "FS 050000; operator 佐藤; 荷重校正エラー ... NG\n");
}

TEST_F(History, TableKeepsEachRecordOnItsRowAndNoEscapeReachesTheTerminal) {
  const Records records =
      ParseRecords(R"({"time":"2025-05-01T00:12:00.000Z","program":"nxr4ctl","operation":"zero",)"
                   R"("result":"ok","message":"m","port":"COM\u001b[2J5","detail":"S100",)"
                   R"("reference":"cert 12\nline two\r\t\u007f","operator":"佐藤"})"
                   "\n");
  std::ostringstream out;
  WriteTable(out, Select(records, {}));
  EXPECT_EQ(out.str(),
            "time                 program  operation  result  port         unit  values\n"
            "2025-05-01 09:12:00  nxr4ctl  zero       ok      COM\\x1B[2J5  S100  operator 佐藤; "
            "reference cert 12\\x0Aline two\\x0D\\x09\\x7F\n");
}

// A comma, a quote, a line feed or a carriage return makes a field quoted, and quotes inside are
// doubled. NG\x0D here is a backslash and plain characters, so it stays bare.
TEST(HistoryOutput, CsvFieldsQuotedOnlyWhenTheyMustBe) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"OK\"", "\"say \"\"OK\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"NG\\x0D", "NG\\x0D"},
      {"ゼロ校正エラー ... ", "ゼロ校正エラー ... "},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

// The stored text has to come out character for character, with a comma between lines and none
// after the last. With nothing selected the array stays on one line.
TEST(HistoryOutput, JsonIsTheStoredLinesAsAnArray) {
  const Records records = ParseRecords(kCheck + "\n" + kCheck + "\n");
  std::ostringstream out;
  WriteJson(out, Select(records, {}));
  EXPECT_EQ(out.str(), "[\n" + kCheck + ",\n" + kCheck + "\n]\n");
  std::ostringstream none;
  WriteJson(none, {});
  EXPECT_EQ(none.str(), "[]\n");
}

}  // namespace
}  // namespace record

namespace record {
namespace {

// What a history command calls reads the file once as it goes; it must show exactly what
// the records read at once show, and name the same lines it skipped.
TEST_F(History, OnePassGivesWhatTheWholeReadingGives) {
  // The process number keeps two test runs at once from writing the same file.
  const std::string path =
      testing::TempDir() + "history-one-pass-" + std::to_string(::getpid()) + ".jsonl";
  {
    std::ofstream file(path, std::ios::binary);
    file << kCheck << "\n[]\n"
         << Line("2025-05-02T00:10:00.000Z", "zero", "error", "T200") << "\n"
         << Line("2025-05-03T00:10:00.000Z", "read", "ok", "S100") << "\n"
         << kCheck.substr(0, 50);
  }
  Filter filter;
  filter.since = ParseSince("2025-05-02");
  const Records all = ReadRecords(path);
  for (const Form form : {Form::Table, Form::Csv, Form::Json}) {
    std::ostringstream streamed, whole;
    const std::vector<Skipped> skipped = WriteHistory(path, filter, form, streamed);
    const auto selected = Select(all, filter);
    if (form == Form::Table) WriteTable(whole, selected);
    if (form == Form::Csv) WriteCsv(whole, selected);
    if (form == Form::Json) WriteJson(whole, selected);
    EXPECT_EQ(streamed.str(), whole.str());
    std::vector<std::size_t> lines;
    for (const Skipped& s : skipped) lines.push_back(s.line);
    // The skipped lines are named whatever the filter and the form.
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 5}));
  }
  EXPECT_EQ(all.entries.size(), 3u);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace record
