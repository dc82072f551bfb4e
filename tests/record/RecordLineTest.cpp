// The record's line: what it holds for each operation, its time stamps, and the
// transcript of an exchange it is built from.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <set>

#include "Reader.h"
#include "Record.h"
#include "Transcript.h"

namespace record {
namespace {

// Fills the settings and load values whatever the operation, so a test can see RecordLine leave
// out those that do not belong to it. The reply, operator, reference, asset and weight stay unset;
// tests that need them add them.
Record Sample(Operation operation) {
  Record r;
  r.time = *ParseUtc("2025-05-01T09:30:00.123Z");
  r.program = "nxr4cal";
  r.version = "0.1.0";
  r.user = "tanaka";
  r.host = "bench-3";
  r.operation = operation;
  r.ok = true;
  r.message = "設定書き換え完了 ...";
  r.port = "COM5";
  r.device = "/dev/ttyUSB0";
  r.byId = "/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0";
  r.speed = 115200;
  r.identifier = "NXR4";
  r.detail = "S100";
  r.commands = {"SON", "CFGA2050000"};
  r.durationMs = 42;
  r.settings = Settings{2, "960", "050000"};
  r.before = Settings{0, "4.7", "123456"};
  r.load = "+050000";
  r.fullScale = "050000";
  return r;
}

// Looks at the top level only. Text that does not parse as a JSON object gives an empty set, which
// then fails the comparison. The set also makes the order of the keys irrelevant.
std::set<std::string> Keys(const std::string& line) {
  std::set<std::string> keys;
  for (const QString& key :
       QJsonDocument::fromJson(QByteArray::fromStdString(line)).object().keys())
    keys.insert(key.toStdString());
  return keys;
}

// "reply" belongs here although Sample leaves it unset: a common key is written even when there is
// no value for it.
const std::set<std::string> kCommon = {
    "time",       "program", "version",  "user",   "host",       "operation",
    "result",     "message", "port",     "device", "by_id",      "speed",
    "identifier", "detail",  "commands", "reply",  "duration_ms"};

// Takes the set by value, so kCommon itself stays unchanged from one table row to the next.
std::set<std::string> With(std::set<std::string> keys, std::initializer_list<std::string> more) {
  keys.insert(more);
  return keys;
}

// Each operation carries the common keys and only its own values.
TEST(RecordLine, KeysPerOperation) {
  const struct {
    Operation operation;
    std::set<std::string> keys;
  } cases[] = {
      {Operation::Check, kCommon},
      {Operation::Read, With(kCommon, {"settings"})},
      {Operation::Write, With(kCommon, {"settings", "before"})},
      {Operation::Zero, kCommon},
      {Operation::Load, With(kCommon, {"load", "full_scale"})},
  };
  for (const auto& c : cases) {
    const std::string line = RecordLine(Sample(c.operation));
    EXPECT_EQ(Keys(line), c.keys) << NameOf(c.operation);
    // The first line end found must also be the last character, which rules out both a missing end
    // and a second one inside the text.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line, ended";
  }
}

TEST(RecordLine, OperatorReferenceAssetAndWeightOnlyWhenGiven) {
  Record r = Sample(Operation::Load);
  // Unset, these four keys are absent altogether, unlike the common keys, which are written
  // without a value too.
  const std::set<std::string> bare = Keys(RecordLine(r));
  for (const char* key : {"operator", "reference", "asset", "weight"})
    EXPECT_EQ(bare.count(key), 0u) << key;
  r.operatorName = "佐藤";
  r.reference = "JCSS 0123-45";
  r.asset = "QA-0042";
  r.weight = Weight{"W20", "JCSS 0123-45", "20 kg", "2026-03-31"};
  const std::set<std::string> keys = Keys(RecordLine(r));
  for (const char* key : {"operator", "reference", "asset", "weight"})
    EXPECT_EQ(keys.count(key), 1u) << key;
}

// What is written is what is read back, field by field.
TEST(RecordLine, ReadsBackAsWritten) {
  for (Operation operation :
       {Operation::Check, Operation::Read, Operation::Write, Operation::Zero, Operation::Load}) {
    Record r = Sample(operation);
    r.ok = false;
    // Holds a backslash and quotation marks, which JSON has to escape on writing and restore on
    // reading.
    r.reply = "NG\\x0D\"quoted\"";
    // An emptied common field must come back empty, not as an empty string.
    r.byId.reset();
    r.operatorName = "佐藤";
    r.asset = "資産 0042";
    r.weight = Weight{"W-20.1", "JCSS \"0123\"", "20.000 kg", "2026-03-31"};
    // Keys an operation does not carry do not come back.
    Record expected = r;
    // The line carries only what its operation has, so the rest cannot return. For a check,
    // settings, before, load and full scale are all cleared; a write keeps the first two.
    if (operation != Operation::Read && operation != Operation::Write) expected.settings.reset();
    if (operation != Operation::Write) expected.before.reset();
    if (operation != Operation::Load) {
      expected.load.reset();
      expected.fullScale.reset();
    }
    const std::string line = RecordLine(r);
    // The text parsed is a single line with its end, and that end must not count as a further,
    // empty record.
    const Records back = ParseRecords(line);
    ASSERT_EQ(back.entries.size(), 1u) << line;
    EXPECT_EQ(back.entries[0].record, expected) << line;
  }
}

TEST(RecordLine, NotARecordWithoutItsCoreKeys) {
  // After the empty object, each row has just one fault: no time, an unreadable time, an unknown
  // operation, an unknown result, no program. So each of these is enough on its own to reject the
  // line.
  const char* cases[] = {
      R"({})",
      R"({"program":"x","operation":"read","result":"ok"})",
      R"({"time":"yesterday","program":"x","operation":"read","result":"ok"})",
      R"({"time":"2025-05-01T09:30:00.123Z","program":"x","operation":"fry","result":"ok"})",
      R"({"time":"2025-05-01T09:30:00.123Z","program":"x","operation":"read","result":"maybe"})",
      R"({"time":"2025-05-01T09:30:00.123Z","operation":"read","result":"ok"})",
  };
  for (const char* text : cases) {
    const Records records = ParseRecords(text);
    EXPECT_TRUE(records.entries.empty()) << text;
    // The line is not dropped silently: it is reported once, with the reason, even though the text
    // has no line end.
    ASSERT_EQ(records.skipped.size(), 1u) << text;
    EXPECT_EQ(records.skipped[0].why, "not a record of nxr4cal or nxr4ctl") << text;
  }
}

TEST(RecordTime, UtcWithMillisecondsAndZ) {
  using namespace std::chrono;
  // The rows cover the epoch, the leap day of a century year with milliseconds padded to three
  // digits (7 becomes 007), and the last millisecond before the year 2100.
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951782400007, "2000-02-29T00:00:00.007Z"},
      {1746091800123, "2025-05-01T09:30:00.123Z"},
      {4102444799999, "2099-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) {
    const TimePoint time{milliseconds{c.ms}};
    EXPECT_EQ(FormatUtc(time), c.text);
    EXPECT_EQ(ParseUtc(c.text), time) << c.text;
  }
  // On reading, the fraction may be left out and counts as zero, though FormatUtc writes it each
  // time.
  EXPECT_EQ(ParseUtc("2025-05-01T09:30:00Z"), ParseUtc("2025-05-01T09:30:00.000Z"));
  // In turn: a space for the T, a day February does not have, hour 24, no zone, nothing at all, a
  // letter in the fraction, and an offset instead of Z.
  for (const char* bad : {"2025-05-01 09:30:00.123Z", "2025-02-30T09:30:00.123Z",
                          "2025-05-01T24:30:00.123Z", "2025-05-01T09:30:00.123", "",
                          "2025-05-01T09:30:00.12xZ", "2025-05-01T09:30:00.123+09:00"}) {
    EXPECT_FALSE(ParseUtc(bad).has_value()) << bad;
  }
}

TEST(Transcript, CommandsAndTheirReplies) {
  // A carriage return ends a command; until then, sent pieces are joined. Received pieces are
  // added to the reply of the latest command. So the seven calls below make two exchanges.
  Transcript t;
  t.Received("stale");  // before any command: answers nothing
  t.Sent("SON\r");
  t.Received("O");
  t.Received("K\r");
  t.Sent("CF");  // a line written in two pieces
  t.Sent("GA2050000\r");
  t.Received("NG\r");
  ASSERT_EQ(t.Exchanges().size(), 2u);
  // The command is kept without its carriage return, the reply with it, so that a reply cut short
  // can be told from a whole one.
  EXPECT_EQ(t.Exchanges()[0].command, "SON");
  EXPECT_EQ(t.Exchanges()[0].reply, "OK\r");
  EXPECT_EQ(t.Exchanges()[1].command, "CFGA2050000");
  EXPECT_EQ(t.Exchanges()[1].reply, "NG\r");
  EXPECT_EQ(t.Commands(), (std::vector<std::string>{"SON", "CFGA2050000"}));
  // With false as second argument the text only has to match the start of the command, so "CFG"
  // finds "CFGA2050000".
  ASSERT_NE(t.Last("CFG", false), nullptr);
  EXPECT_EQ(t.Last("CFG"), nullptr) << "a whole-line match needs the whole line";
  EXPECT_EQ(Escaped(t.Exchanges()[1].reply), "NG\\x0D");
}

// Builds the transcript of a full read: the three queries in order, each with the given reply.
// Replies are passed in with their line end, so a test can leave it out.
Transcript Read(const std::string& point, const std::string& rate, const std::string& full) {
  Transcript t;
  for (const auto& [command, reply] : {std::pair{"DP?", point}, {"F?", rate}, {"D?", full}}) {
    t.Sent(std::string(command) + "\r");
    t.Received(reply);
  }
  return t;
}

TEST(Transcript, SettingsFromTheReadReplies) {
  // The second character of the first two replies carries the value: "P3" gives decimal point 3,
  // and "FA" gives rate code A, which is "960". The full scale is the six characters before the
  // carriage return, with unprintable ones escaped. One bad reply voids the whole result.
  const struct {
    const char* name;
    Transcript transcript;
    std::optional<Settings> settings;
  } cases[] = {
      {"all three", Read("P3\r", "FA\r", "123456\r"), Settings{3, "960", "123456"}},
      {"first characters not looked at", Read("x0\r", "?9\r", "050000\r"),
       Settings{0, "800", "050000"}},
      {"full scale kept as it came", Read("P5\r", "F0\r", "12\x01X56\r"),
       Settings{5, "4.7", "12\\x01X56"}},
      {"decimal point out of range", Read("P6\r", "F0\r", "050000\r"), std::nullopt},
      {"colon is no rate", Read("P1\r", "F:\r", "050000\r"), std::nullopt},
      {"full scale cut short", Read("P1\r", "F1\r", "0500"), std::nullopt},
      {"nothing read", Transcript{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsFromReplies(c.transcript), c.settings) << c.name;
}

TEST(Transcript, SettingsFromTheConfigureLine) {
  const struct {
    // After "CFG" come the rate code, the decimal point and six full-scale characters:
    // "CFGA2050000" splits into A, 2 and 050000. A colon, the character right after 9 in ASCII, is
    // no rate code, 6 is past the highest decimal point 5, and five digits are too few.
    const char* line;
    std::optional<Settings> settings;
  } cases[] = {
      {"CFGA2050000", Settings{2, "960", "050000"}},
      {"CFG05005000", Settings{5, "4.7", "005000"}},
      {"CFG93500000", Settings{3, "800", "500000"}},
      {"CFG:2050000", std::nullopt},
      {"CFGA6050000", std::nullopt},
      {"CFGA205000", std::nullopt},
      {"SON", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsFromConfigureLine(c.line), c.settings) << c.line;
}

}  // namespace
}  // namespace record
