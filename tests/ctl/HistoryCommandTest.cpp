// nxr4ctl history on a record written by nxr4ctl runs: the table in local time, the CSV
// read back by another parser, the JSON array, the filters, and lines that are no record.
#include <sys/stat.h>

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "CtlFixture.h"

namespace ctltest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

Json ArrayOf(const std::string& text) {
  Json doc = Json::parse(text, nullptr, false);
  return doc.is_array() ? doc : Json::array();
}

// A number as its whole digits, a text as itself, anything else (or nothing) as "".
std::string Text(const Json& value) {
  if (value.is_number()) return std::to_string(value.get<long long>());
  return value.is_string() ? value.get<std::string>() : "";
}

// The times of the records of a JSON history, in order.
Lines Times(const Json& records) {
  Lines times;
  for (const Json& r : records) times.push_back(Text(At(r, "time")));
  return times;
}

// Sets an environment variable for the runs started while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  // A variable that was not set before is removed again rather than left empty, which is why old_
  // is optional.
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Just the pointer is kept, so the name must outlive the object; a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// Four runs on two units: a check with operator and reference whose texts need quoting
// in CSV, a zero, a load the tool refused after "D?", a read.
class History : public CtlTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(StartSim({"--detail", "T042"}, 2).empty());
    ASSERT_FALSE(StartSim({"--detail", "S100", "--calibration-time", "10"}, 3).empty());
    const std::vector<std::pair<Lines, int>> runs = {
        {{"check", "-p", "COM2", "--operator", "Sato, \"Ken\"", "--reference", "cert 7,\nline 2"},
         0},
        {{"zero", "-p", "COM3"}, 0},
        {{"load", "-p", "COM3", "+050001"}, 2},
        {{"read", "-p", "COM2"}, 0},
    };
    for (const auto& [args, status] : runs) ASSERT_EQ(Run(args).status, status) << args.front();
    records_ = Records();
    ASSERT_EQ(records_.size(), 4u);
    for (const Json& r : records_) times_.push_back(Text(At(r, "time")));
  }

  // Takes args by value, since the command word is put in front of them.
  Outcome ShowHistory(Lines args) const {
    args.insert(args.begin(), "history");
    return Run(args);
  }

  std::vector<Json> records_;
  Lines times_;
};

TEST_F(History, TableShowsEachRecordInLocalTime) {
  const ScopedEnv tokyo("TZ", "JST-9");
  const Outcome o = ShowHistory({});
  ASSERT_EQ(o.status, 0) << Show(o);
  EXPECT_TRUE(o.err.empty()) << o.err;
  EXPECT_TRUE(o.out.starts_with("time ")) << o.out;
  std::size_t at = 0;
  for (const Json& r : records_) {
    const QString local =
        QDateTime::fromString(QString::fromStdString(Text(At(r, "time"))), Qt::ISODateWithMs)
            .toOffsetFromUtc(9 * 3600)
            .toString("yyyy-MM-dd HH:mm:ss");
    // In order, each on a row of its own with its operation, result and unit.
    at = o.out.find("\n" + local.toStdString(), at);
    ASSERT_NE(at, std::string::npos) << local.toStdString() << "\n" << o.out;
    const std::string row = o.out.substr(at + 1, o.out.find('\n', at + 1) - at - 1);
    for (const char* key : {"operation", "result", "detail", "port"})
      EXPECT_NE(row.find(Text(At(r, key))), std::string::npos) << key << "\n" << row;
    ++at;
  }
  EXPECT_NE(o.out.find("operator Sato, \"Ken\""), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("the load +050001 exceeds the full scale 050000"), std::string::npos)
      << o.out;
}

TEST_F(History, CsvReadBackByPythonGivesEveryRecordsValues) {
  const Outcome o = ShowHistory({"--csv"});
  ASSERT_EQ(o.status, 0) << Show(o);
  const fs::path csv = Config() / "history.csv";
  std::ofstream(csv, std::ios::binary) << o.out;
  const std::string command =
      std::string(PYTHON3_PATH) + " " + CSV_ROWS_PATH + " '" + csv.string() + "'";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::string json;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
    json.append(buffer, n);
  const Json rows = ArrayOf(json);
  ASSERT_EQ(rows.size(), 4u) << json;

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Json& row = rows[i];
    const Json& r = records_[i];
    for (const char* key : {"time", "program", "version", "user", "host", "operator", "reference",
                            "operation", "result", "message", "port", "device", "speed",
                            "identifier", "detail", "load", "reply", "duration_ms"})
      EXPECT_EQ(Text(At(row, key)), Text(At(r, key))) << "row " << i << " " << key;
    std::string commands;
    const Json sent = At(r, "commands");
    for (const Json& c : sent.is_array() ? sent : Json::array())
      commands.append(commands.empty() ? "" : " ").append(Text(c));
    EXPECT_EQ(Text(At(row, "commands")), commands) << "row " << i;
    const Json fullScale =
        At(r, "settings").is_object() ? At(r["settings"], "full_scale") : At(r, "full_scale");
    EXPECT_EQ(Text(At(row, "full_scale")), Text(fullScale)) << "row " << i;
  }
  // The values that needed quoting came through whole.
  EXPECT_EQ(Text(At(rows[0], "operator")), "Sato, \"Ken\"");
  EXPECT_EQ(Text(At(rows[0], "reference")), "cert 7,\nline 2");
}

TEST_F(History, JsonIsTheRecordsAsStoredEitherWayAskedFor) {
  const Outcome own = ShowHistory({"--json"});
  ASSERT_EQ(own.status, 0) << Show(own);
  const Json array = ArrayOf(own.out);
  ASSERT_EQ(array.size(), 4u) << own.out;
  for (std::size_t i = 0; i < array.size(); ++i) EXPECT_EQ(array[i], records_[i]) << i;
  const Outcome global = Run({"--json", "history"});
  EXPECT_EQ(global.status, 0);
  EXPECT_EQ(global.out, own.out);
}

// Several filters together keep just the records that match each of them: since 2000, S100 and
// load leave record 2 alone. A filter that matches nothing is no error and still ends with 0.
TEST_F(History, FiltersKeepTheMatchingRecords) {
  const std::string since = times_[2];  // UTC with Z: taken as such
  const struct {
    Lines args;
    Lines times;
  } cases[] = {
      {{"--unit", "S100"}, {times_[1], times_[2]}},
      {{"--unit", "T042", "--operation", "read"}, {times_[3]}},
      {{"--operation", "check"}, {times_[0]}},
      {{"--operation", "write"}, {}},
      {{"--since", since}, {times_[2], times_[3]}},
      {{"--since", "2000-01-01"}, times_},
      {{"--since", "2999-01-01 00:00"}, {}},
      {{"--since", "2000-01-01", "--unit", "S100", "--operation", "load"}, {times_[2]}},
  };
  for (const auto& c : cases) {
    Lines args = c.args;
    args.push_back("--json");
    const Outcome o = ShowHistory(args);
    EXPECT_EQ(o.status, 0) << c.args.front() << "\n" << Show(o);
    // args[1] exists because each row has at least one option with its value. Times identify the
    // records, so both the selection and its order are compared.
    EXPECT_EQ(Times(ArrayOf(o.out)), c.times) << c.args.front() << " " << c.args[1];
  }
}

// Messages go to stderr and stdout stays empty, even in the row that asks for --json.
TEST_F(History, UsageErrorsEndWithTwoAndNoOutput) {
  const struct {
    Lines args;
    const char* says;
  } cases[] = {
      {{"--since", "yesterday"}, "--since: 'yesterday'"},
      {{"--operation", "calibrate"}, "--operation: 'calibrate' is not check, read"},
      {{"--csv", "--json"}, "--csv and --json do not go together"},
      {{"--unit"}, "--unit needs a value"},
      {{"-p", "COM2"}, "--port does not go with history"},
      {{"--operator", "Sato"}, "--operator does not go with history"},
      {{"extra"}, "unexpected 'extra' after history"},
  };
  for (const auto& c : cases) {
    const Outcome o = ShowHistory(c.args);
    EXPECT_EQ(o.status, 2) << c.args.front() << "\n" << Show(o);
    EXPECT_TRUE(o.out.empty()) << o.out;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
  // The reverse also holds: options of history are refused with the commands that touch a unit.
  EXPECT_EQ(Run({"check", "--csv"}).status, 2);
  EXPECT_EQ(Run({"read", "--since", "2000-01-01"}).status, 2);
}

// A line of something else and a line torn by a crash: skipped with their numbers, the
// rest shown; the next run's line stays whole behind the torn one.
TEST_F(History, SkipsForeignAndTornLinesWithAWarningNamingThem) {
  {
    std::ofstream out(RecordFile(), std::ios::app);
    out << "written by something else\n";
    out << R"({"time":"2025-05-01T00:10:00.000Z","program":"nxr4c)";
  }
  const Outcome torn = ShowHistory({"--json"});
  EXPECT_EQ(torn.status, 0) << Show(torn);
  EXPECT_EQ(Times(ArrayOf(torn.out)), times_);
  const std::string file = RecordFile().string();
  EXPECT_NE(torn.err.find("nxr4ctl: " + file + ":5: "), std::string::npos) << torn.err;
  EXPECT_NE(torn.err.find("nxr4ctl: " + file + ":6: "), std::string::npos) << torn.err;

  ASSERT_EQ(Run({"check", "-p", "COM2"}).status, 0);
  const Outcome after = ShowHistory({"--json"});
  EXPECT_EQ(after.status, 0) << Show(after);
  EXPECT_EQ(ArrayOf(after.out).size(), 5u) << after.out;
  EXPECT_NE(after.err.find(file + ":6: "), std::string::npos) << after.err;
  EXPECT_EQ(after.err.find(file + ":7: "), std::string::npos) << after.err;
}

TEST_F(CtlTest, HistoryWithoutARecordIsEmptyAndSaysSo) {
  const Outcome table = Run({"history"});
  EXPECT_EQ(table.status, 0) << Show(table);
  EXPECT_NE(table.err.find("nothing recorded yet: " + RecordFile().string() + " does not exist"),
            std::string::npos)
      << table.err;
  const Outcome json = Run({"history", "--json"});
  EXPECT_EQ(json.status, 0) << Show(json);
  EXPECT_EQ(json.out, "[]\n");
  EXPECT_FALSE(fs::exists(RecordFile()));

  // One that is there but cannot be read: 4 with the cause, at once (a FIFO nobody writes
  // into held the reader for ever).
  fs::create_directories(RecordFile());
  const Outcome unreadable = Run({"history"});
  EXPECT_EQ(unreadable.status, 4) << Show(unreadable);
  EXPECT_NE(unreadable.err.find("cannot read the record " + RecordFile().string() +
                                ": a folder, not a regular file"),
            std::string::npos)
      << unreadable.err;
  fs::remove(RecordFile());
  ASSERT_EQ(::mkfifo(RecordFile().c_str(), 0600), 0);
  const Outcome fifo = Run({"history", "--csv"});
  EXPECT_EQ(fifo.status, 4) << Show(fifo);
  EXPECT_NE(fifo.err.find("cannot read the record " + RecordFile().string() +
                          ": a FIFO (named pipe), not a regular file"),
            std::string::npos)
      << fifo.err;
}

}  // namespace
}  // namespace ctltest
