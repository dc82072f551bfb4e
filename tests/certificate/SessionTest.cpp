// Which lines of a record make the session of a load calibration: where it begins and ends,
// what is someone else's, and the settings as found and as left.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Session.h"

namespace certificate {
namespace {

using namespace std::chrono_literals;
using record::Operation;

// A small record: each row one line, its time in minutes from the first.
struct Row {
  // The defaults let most rows name just a minute and an operation. Values are given by position,
  // so a row with a full scale has to spell out all the fields before it.
  int minute;
  Operation op;
  bool ok = true;
  std::string detail = "S100";
  std::string port = "COM1";
  std::string program = "nxr4ctl";
  std::string fullScale = "";  // settings of a read or write when not empty
};

// Turns the rows into record lines counted from 08:00 UTC: minute 10 * 60 + 1 is 18:01. Host, user
// and identifier are the same in each line, so rows differ only in what Row holds.
std::vector<Line> Lines(const std::vector<Row>& rows) {
  const record::TimePoint start = *record::ParseUtc("2025-05-01T08:00:00.000Z");
  std::vector<Line> lines;
  for (const Row& row : rows) {
    record::Record r;
    r.time = start + std::chrono::minutes(row.minute);
    r.program = row.program;
    r.host = "bench01";
    r.user = "tech";
    r.port = row.port;
    r.operation = row.op;
    r.ok = row.ok;
    r.identifier = "NXR4";
    r.detail = row.detail;
    // Only the full scale varies between settings; the other two are fixed. A row without one gets
    // no settings at all.
    if (!row.fullScale.empty()) r.settings = record::Settings{2, "50", row.fullScale};
    if (row.op == Operation::Load) r.load = "+015000";
    Line line;
    // Taken before the line is added, so the first line is number 1 and line n stands at index n -
    // 1.
    line.number = lines.size() + 1;
    line.record = r;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::size_t> Numbers(const std::vector<Line>& lines) {
  std::vector<std::size_t> numbers;
  for (const Line& l : lines) numbers.push_back(l.number);
  return numbers;
}

// What FindSession should give for the rows. Line numbers start at 1, which leaves 0 free to mean
// that no settings are known.
struct Case {
  const char* name;
  std::vector<Row> rows;
  std::size_t load;  // 1-based line of the load calibration
  // The load's own line is among them, in the order of the record.
  std::vector<std::size_t> calibrations;
  std::size_t asFound;  // 0: none known
  std::size_t asLeft;
};

TEST(Session, BeginsAtTheCheckEndsBeforeTheNextAndSkipsOthersLines) {
  const Case cases[] = {
      {"a sitting: found is the read before the write, left the read after",
       {{0, Operation::Check},
        {1, Operation::Read, true, "S100", "COM1", "nxr4ctl", "050000"},
        {2, Operation::Write, true, "S100", "COM1", "nxr4ctl", "020000"},
        {3, Operation::Zero},
        {4, Operation::Load},
        {5, Operation::Read, true, "S100", "COM1", "nxr4ctl", "020000"}},
       5,
       {4, 5},
       2,
       6},
      {"an earlier sitting's calibrations stay out, its read is still as found",
       {{0, Operation::Read, true, "S100", "COM1", "nxr4ctl", "050000"},
        {1, Operation::Zero},
        {30, Operation::Check},
        {31, Operation::Zero, false},
        {32, Operation::Zero},
        {33, Operation::Load}},
       6,
       {4, 5, 6},
       1,
       1},
      {"another program or port in between neither belongs nor ends it",
       {{0, Operation::Check},
        {1, Operation::Zero},
        {2, Operation::Check, true, "S200", "COM2"},
        {2, Operation::Zero, true, "S100", "COM1", "nxr4cal"},
        {3, Operation::Load},
        {4, Operation::Write, true, "S300", "COM2", "nxr4ctl", "010000"}},
       5,
       {2, 5},
       0,
       0},
      {"another unit on the same port ends the session before it",
       {{0, Operation::Zero},
        {1, Operation::Zero, true, "S200"},
        {2, Operation::Zero},
        {3, Operation::Load},
        {4, Operation::Read, true, "S200", "COM1", "nxr4ctl", "030000"}},
       4,
       {3, 4},
       0,
       0},
      {"lines further than the span from the calibration are another day's",
       {{0, Operation::Zero},
        {10 * 60, Operation::Zero},
        {10 * 60 + 1, Operation::Load},
        {19 * 60, Operation::Read, true, "S100", "COM1", "nxr4ctl", "040000"}},
       3,
       {2, 3},
       0,
       0},
      {"a read after the next check is the next session's",
       {{0, Operation::Read, true, "S100", "COM1", "nxr4ctl", "050000"},
        {1, Operation::Load},
        {2, Operation::Check},
        {3, Operation::Read, true, "S100", "COM1", "nxr4ctl", "060000"}},
       2,
       {2},
       1,
       1},
      {"a failed write tells nothing of the settings",
       {{0, Operation::Read, true, "S100", "COM1", "nxr4ctl", "050000"},
        {1, Operation::Write, false, "S100", "COM1", "nxr4ctl", "020000"},
        {2, Operation::Load}},
       3,
       {3},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Line> lines = Lines(c.rows);
    // FindSession takes an index, the table a line number, hence the 1 taken off.
    const Session s = FindSession(lines, c.load - 1);
    EXPECT_EQ(s.load.number, c.load);
    EXPECT_EQ(Numbers(s.calibrations), c.calibrations);
    EXPECT_EQ(s.asFound ? s.asFound->line : 0, c.asFound);
    EXPECT_EQ(s.asLeft ? s.asLeft->line : 0, c.asLeft);
    if (s.asFound) {
      // The line number alone could be right while the values came from elsewhere, so settings,
      // time and operation are compared with that very line: number 2 is lines[1].
      const Line& found = lines[c.asFound - 1];
      EXPECT_EQ(s.asFound->settings, *found.record.settings);
      EXPECT_EQ(s.asFound->time, found.record.time);
      EXPECT_EQ(s.asFound->operation, found.record.operation);
    }
  }
}

TEST(Session, ALoadWithoutAnIdentifierIsStillItsOwnCalibration) {
  std::vector<Line> lines = Lines({{0, Operation::Zero}, {1, Operation::Load}});
  lines[1].record.identifier.reset();
  const Session s = FindSession(lines, 1);
  EXPECT_EQ(Numbers(s.calibrations), std::vector<std::size_t>{2});
}

}  // namespace
}  // namespace certificate
