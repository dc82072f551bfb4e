// Finding the certificate's line and the lines around it without reading the whole record:
// for each record and each way of asking, the session found from what Find read must be the
// one found from every line of the file, and the chosen line the one stated.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Find.h"
#include "Reader.h"
#include "RecordLines.h"
#include "Session.h"

namespace certificate {
namespace {

namespace fs = std::filesystem;
using record::Operation;

// One line of a test record: a record, or raw text (torn, foreign, blank) when raw is set.
struct Row {
  // The constructor below suppresses the implicit default one, which Raw needs.
  Row() = default;
  Row(int minute, Operation op, bool ok, std::string detail, std::string fullScale,
      std::int64_t seq)
      : minute(minute),
        op(op),
        ok(ok),
        detail(std::move(detail)),
        fullScale(std::move(fullScale)),
        seq(seq) {}
  // Minutes after the fixed start time in Text, so the gaps between rows, not the clock, decide
  // what falls into a session.
  int minute = 0;
  Operation op = Operation::Check;
  bool ok = true;
  std::string detail = "S100";
  std::string fullScale;  // a read's or write's settings when not empty
  std::int64_t seq = 0;   // 0: from before the chain
  // When this is set, Text writes it as it stands and ignores the other fields.
  std::optional<std::string> raw;
};

Row Raw(std::string text) {
  Row row;
  row.raw = std::move(text);
  return row;
}

// Turns rows into the bytes of a record file, one line per row in the order given. The line end is
// a parameter so that the same rows can be tried with LF and with CR LF.
std::string Text(const std::vector<Row>& rows, const std::string& end) {
  const record::TimePoint start = *record::ParseUtc("2025-05-01T08:00:00.000Z");
  std::string text;
  for (const Row& row : rows) {
    if (row.raw) {
      text += *row.raw + end;
      continue;
    }
    record::Record r;
    r.time = start + std::chrono::minutes(row.minute);
    r.program = "nxr4ctl";
    r.host = "bench01";
    r.user = "tech";
    r.port = "COM1";
    r.operation = row.op;
    r.ok = row.ok;
    r.message = row.ok ? "" : "NG";
    r.identifier = "NXR4";
    r.detail = row.detail;
    // An empty full scale leaves the record without settings, which is how checks, zeros and loads
    // are written here.
    if (!row.fullScale.empty()) r.settings = record::Settings{2, "50", row.fullScale};
    if (row.op == Operation::Load) r.load = "+015000";
    // A seq of 0 leaves the field unset, giving a line from before the chain.
    if (row.seq) r.seq = row.seq;
    std::string line = record::RecordLine(r);
    // The record line comes with its own line end; that character is dropped so the caller's can
    // take its place.
    line.pop_back();
    text += line + end;
  }
  return text;
}

class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The steady clock's tick count goes into the name to keep files made one after another apart.
    path_ = fs::temp_directory_path() / ("certificate-find-" + std::to_string(stamp) + ".jsonl");
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a test opens it.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  ~TempFile() {
    // With an error code, remove reports a failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  // A copy would delete the same file a second time, and perhaps while the other object still
  // needs it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The whole file's answer: every record read, the line chosen as the command always chose
// it (the last match), and its session over all of them.
std::optional<std::size_t> Oracle(const std::vector<Line>& all, const Wanted& wanted) {
  std::optional<std::size_t> at;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const record::Record& r = all[i].record;
    const bool match = wanted.by == Wanted::By::LastGood ? r.operation == Operation::Load && r.ok
                       : wanted.by == Wanted::By::Line
                           ? all[i].number == wanted.n
                           : r.seq && static_cast<std::uint64_t>(*r.seq) == wanted.n;
    if (match) at = i;
  }
  return at;
}

// Reads the file through ReadRecords, the full pass that Find's answers are measured against. Each
// line's bytes are copied into a string of their own, so the result does not depend on records
// after the return.
std::vector<Line> Everything(const fs::path& file) {
  std::vector<Line> all;
  const record::Records records = record::ReadRecords(file);
  for (const record::Entry& e : records.entries)
    all.push_back(Line{e.line, std::string(e.bytes), e.record});
  return all;
}

// Sums a session up by line numbers in one string, with "-" for settings that are absent, so a
// failed comparison prints both sessions whole.
std::string Show(const Session& s) {
  std::string text = "load " + std::to_string(s.load.number) + ", calibrations";
  for (const Line& l : s.calibrations) text += " " + std::to_string(l.number);
  text += ", found " + (s.asFound ? std::to_string(s.asFound->line) : "-");
  text += ", left " + (s.asLeft ? std::to_string(s.asLeft->line) : "-");
  return text;
}

// The summaries are compared first, which already covers whether the settings as found and as left
// are present. The conditions further down just guard the dereferences; a side that is missing has
// been reported by then.
void ExpectSameSession(const Session& got, const Session& want) {
  EXPECT_EQ(Show(got), Show(want));
  EXPECT_EQ(got.load.bytes, want.load.bytes);
  ASSERT_EQ(got.calibrations.size(), want.calibrations.size());
  for (std::size_t i = 0; i < got.calibrations.size(); ++i)
    EXPECT_EQ(got.calibrations[i].bytes, want.calibrations[i].bytes);
  if (got.asFound && want.asFound) {
    EXPECT_EQ(got.asFound->settings, want.asFound->settings);
  }
  if (got.asLeft && want.asLeft) {
    EXPECT_EQ(got.asLeft->settings, want.asLeft->settings);
  }
}

struct Ask {
  Wanted wanted;
  std::size_t line;  // the line it must choose; 0: none
};

// The default Wanted asks for the last good load and uses no number.
constexpr Wanted kLastGood{};
Wanted ByLine(std::uint64_t n) {
  return {Wanted::By::Line, n};
}
Wanted BySeq(std::uint64_t n) {
  return {Wanted::By::Seq, n};
}

// A sitting: check, read, write, zero, a good load, a failed one and a read behind it; the
// last good load is not the file's last line, so its session reaches past it.
std::vector<Row> Sitting(std::int64_t seq, int minute = 0) {
  // A first seq of 0 gives 0 for all seven rows, the whole sitting being from before the chain;
  // Sitting(1) numbers them 1 to 7.
  auto s = [&](std::int64_t i) { return seq ? seq + i : 0; };
  return {
      {minute + 0, Operation::Check, true, "S100", "", s(0)},
      {minute + 1, Operation::Read, true, "S100", "050000", s(1)},
      {minute + 2, Operation::Write, true, "S100", "020000", s(2)},
      {minute + 3, Operation::Zero, true, "S100", "", s(3)},
      {minute + 4, Operation::Load, true, "S100", "", s(4)},
      {minute + 5, Operation::Load, false, "S100", "", s(5)},
      {minute + 6, Operation::Read, true, "S100", "030000", s(6)},
  };
}

// Sittings on four units in turn, a minute apart, one line each: many, for the halving.
std::vector<Row> Station(int count, std::int64_t firstSeq, int firstMinute = 0,
                         const std::string& units = "S10") {
  static const Operation kOps[] = {Operation::Check, Operation::Read, Operation::Write,
                                   Operation::Zero, Operation::Load};
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) {
    const Operation op = kOps[i % 5];
    const bool settings = op == Operation::Read || op == Operation::Write;
    rows.push_back({firstMinute + i, op, true, units + std::to_string((i / 5) % 4),
                    settings ? "020000" : "", firstSeq ? firstSeq + i : 0});
  }
  return rows;
}

// Puts the parts one behind the other without touching minutes or seqs, so the caller chooses both
// to suit the order in the file.
std::vector<Row> Join(std::vector<std::vector<Row>> parts) {
  std::vector<Row> rows;
  for (auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

TEST(Find, ChoosesTheLineAndTheSessionTheWholeFileWould) {
  // Cut off inside a string, as a write that stopped halfway would leave it.
  const std::string torn = R"({"time":"2025-05-01T08:02:30.000Z","program":"nxr4c)";
  const struct {
    const char* name;
    std::vector<Row> rows;
    std::vector<Ask> asks;
    const char* end = "\n";
  } cases[] = {
      {"a chained sitting whose session reaches past the last good load",
       Sitting(1),
       {{kLastGood, 5},
        {ByLine(5), 5},
        {BySeq(5), 5},
        {ByLine(6), 6},
        {BySeq(1), 1},
        {BySeq(7), 7},
        {BySeq(8), 0},
        {ByLine(8), 0}}},
      {"the same with CR LF line ends",
       Sitting(1),
       {{kLastGood, 5}, {ByLine(5), 5}, {BySeq(5), 5}, {ByLine(7), 7}},
       "\r\n"},
      {"torn lines inside the session and at the end",
       Join({{Sitting(1)[0], Sitting(1)[1], Raw(torn)},
             {Sitting(4)[2], Sitting(4)[3], Sitting(4)[4]},
             {Raw(torn)}}),
       {{kLastGood, 6}, {BySeq(8), 6}, {BySeq(7), 5}, {ByLine(3), 0}, {ByLine(7), 0}}},
      {"lines from before the chain, another writer's and blank ones",
       Join({Sitting(0, 0), {Raw(R"({"hello":"world"})"), Raw("   ")}, Sitting(1, 20)}),
       {{kLastGood, 14},
        {ByLine(5), 5},
        {BySeq(1), 10},
        {BySeq(5), 14},
        {ByLine(8), 0},
        {ByLine(9), 0}}},
      {"the settings as found hours before, other units' lines between",
       Join({{{0, Operation::Read, true, "S100", "040000", 1}},
             Station(40, 2, 60, "S20"),
             {{700, Operation::Check, true, "S100", "", 42},
              {701, Operation::Zero, true, "S100", "", 43},
              {702, Operation::Load, true, "S100", "", 44}}}),
       {{kLastGood, 44}, {BySeq(44), 44}, {ByLine(44), 44}}},
      {"an earlier day's lines on either side stay out of the session",
       {{0, Operation::Zero, true, "S100", "", 1},
        {600, Operation::Zero, true, "S100", "", 2},
        {601, Operation::Load, true, "S100", "", 3},
        {19 * 60, Operation::Read, true, "S100", "040000", 4},
        {19 * 60 + 1, Operation::Load, false, "S100", "", 5}},
       {{kLastGood, 3}, {ByLine(5), 5}}},
      {"thousands of chained lines, for the halving",
       Station(3000, 1),
       {{kLastGood, 3000},
        {BySeq(1), 1},
        {BySeq(2), 2},
        {BySeq(1502), 1502},
        {BySeq(2999), 2999},
        {BySeq(3000), 3000},
        {BySeq(3001), 0},
        {ByLine(1500), 1500},
        {ByLine(3000), 3000},
        {ByLine(3001), 0}}},
      {"thousands of lines from before the chain ahead of it",
       Join({Station(2000, 0), Station(1000, 1, 3000)}),
       {{BySeq(1), 2001}, {BySeq(500), 2500}, {BySeq(1000), 3000}, {BySeq(1001), 0}}},
      {"a chain begun again: seqs out of order are still found",
       Join({Station(1500, 1001), Station(1000, 1, 2000)}),
       {{BySeq(1001), 1},
        {BySeq(2500), 1500},
        {BySeq(1), 1501},
        {BySeq(700), 2200},
        {BySeq(2501), 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(Text(c.rows, c.end));
    const std::vector<Line> all = Everything(file.Path());
    for (const Ask& ask : c.asks) {
      SCOPED_TRACE(std::string(ask.wanted.by == Wanted::By::LastGood ? "last good"
                               : ask.wanted.by == Wanted::By::Line   ? "line "
                                                                     : "seq ") +
                   (ask.wanted.by == Wanted::By::LastGood ? "" : std::to_string(ask.wanted.n)));
      // Opened anew for each question, so that no answer can lean on what an earlier one has read.
      record::RecordLines lines(file.Path());
      const Found found = Find(lines, ask.wanted);
      const auto oracle = Oracle(all, ask.wanted);
      // The oracle is held to the line written in the case before Find is, so a mistake shared by
      // both would still show. Line numbers start at 1, which leaves 0 free to mean none.
      ASSERT_EQ(oracle ? all[*oracle].number : 0, ask.line) << "the case's own statement";
      ASSERT_EQ(found.at ? found.lines[*found.at].number : 0, ask.line);
      // Past this point the oracle has a line too, since its number equalled the same nonzero one,
      // so dereferencing it below is sound.
      if (!found.at) continue;
      const Line& chosen = found.lines[*found.at];
      EXPECT_EQ(chosen.bytes, all[*oracle].bytes);
      EXPECT_EQ(chosen.record, all[*oracle].record);
      // Strictly rising numbers also rule out a line kept twice.
      for (std::size_t i = 1; i < found.lines.size(); ++i)
        EXPECT_LT(found.lines[i - 1].number, found.lines[i].number) << "in file order";
      // Lines are matched by number, because the same line has different indices in the two lists.
      for (const Line& l : found.lines)
        EXPECT_EQ(l.bytes, all[static_cast<std::size_t>(std::find_if(all.begin(), all.end(),
                                                                     [&](const Line& a) {
                                                                       return a.number == l.number;
                                                                     }) -
                                                        all.begin())]
                               .bytes)
            << "line " << l.number << " numbered as in the file";
      // What it keeps is what the session's span holds, and the line with the settings.
      std::size_t within = 0;
      for (const Line& l : all) {
        // The distance in time is taken in both directions, as a session can reach past the chosen
        // line as well as before it.
        const auto apart = l.record.time > chosen.record.time ? l.record.time - chosen.record.time
                                                              : chosen.record.time - l.record.time;
        within += apart <= kSessionSpan;
      }
      // The one extra line is for settings read before the span. In the case with other units
      // between, the read is at minute 0 and the load at minute 702. Without this bound, a Find
      // that returned the whole file would pass all the other checks.
      EXPECT_LE(found.lines.size(), within + 1);
      // A session is built around a load, so for other operations the comparison ends with the
      // chosen line itself.
      if (chosen.record.operation == Operation::Load)
        ExpectSameSession(FindSession(found.lines, *found.at), FindSession(all, *oracle));
    }
  }
}

TEST(Find, SaysWhyALineIsNoneAndHowManyThereAre) {
  const std::string torn = R"({"time":"2025-05-01T08:02:30.000Z")";
  const TempFile file(
      Text(Join({Sitting(1), {Raw(torn), Raw(R"({"x":1})"), Raw(""), Raw(" ")}}), "\n"));
  const struct {
    std::uint64_t line;
    std::optional<std::string> why;
  } cases[] = {
      {8, "not a whole record (cut short, or not JSON)"},
      {9, "not a record of nxr4cal or nxr4ctl"},
      {10, std::nullopt},
      {12, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    record::RecordLines lines(file.Path());
    const Found found = Find(lines, ByLine(c.line));
    EXPECT_FALSE(found.at);
    // Torn and foreign lines each get their own reason. A blank line and one past the end get
    // none, and the caller has lastLine to tell how far the file goes.
    EXPECT_EQ(found.notRecord, c.why);
    if (!c.why) {
      EXPECT_EQ(found.lastLine, 9u) << "blank lines at the end are not counted";
    }
  }
}

TEST(RecordLines, CountsLinesAsTheReaderDoes) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::optional<std::size_t>> starts;  // of lines 1, 2, ...
    // Blank lines at the end have starts but are not counted here, so "ab\ncd\n \n\t\n" has four
    // starts and a last line of 2. A blank line between others does count, as in the CR LF case.
    std::size_t last;
  } cases[] = {
      {"empty", "", {0, std::nullopt}, 0},
      {"one line without its end", "ab", {0, std::nullopt}, 1},
      {"one line", "ab\n", {0, std::nullopt}, 1},
      {"CR LF and a blank line", "ab\r\n\r\ncd\r\n", {0, 4, 6, std::nullopt}, 3},
      {"blank lines at the end", "ab\ncd\n \n\t\n", {0, 3, 6, 8, std::nullopt}, 2},
      {"a last line without its end", "ab\ncd", {0, 3, std::nullopt}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.bytes);
    const record::RecordLines lines(file.Path());
    ASSERT_EQ(lines.All(), c.bytes);
    for (std::size_t n = 1; n <= c.starts.size(); ++n) {
      SCOPED_TRACE("line " + std::to_string(n));
      const auto start = lines.StartOfLine(n);
      EXPECT_EQ(start, c.starts[n - 1]);
      if (!start) continue;
      // The way back: the number found from a line's start must be the one that led to it.
      EXPECT_EQ(lines.NumberAt(*start), n);
      EXPECT_EQ(lines.StartOf(*start), *start);
      if (*start < lines.Size()) {
        // For "ab\ncd" the line after offset 0 starts at 3. Byte 2, the line end, must still
        // belong to the line that starts at 0.
        const std::size_t next = lines.NextOf(*start);
        EXPECT_EQ(lines.StartOf(next - 1), *start) << "its last byte is its own";
      }
    }
    EXPECT_EQ(lines.LastLine(), c.last);
  }
}

// A file that does not exist reads as an empty one, without an error to handle.
TEST(RecordLines, AMissingFileHasNoLines) {
  const record::RecordLines lines(fs::temp_directory_path() / "certificate-find-no-such.jsonl");
  EXPECT_EQ(lines.Size(), 0u);
  EXPECT_EQ(lines.LastLine(), 0u);
}

}  // namespace
}  // namespace certificate
