/*
 * Gives each test its own PostgreSQL cluster and stations that live in folders inside it. SetUp
 * has to create the database and apply the schema before a station can be set. From there a test
 * goes through AddStation, Set, AppendLines and a sync run by Ctl, then asks the server for the
 * outcome with Rows. AddStation fills the password list that Ctl checks command lines and output
 * against.
 */
#include "CentralFixture.h"

#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "LineId.h"
#include "Record.h"
#include "Sha256.h"
#include "TestName.h"

namespace centraltest {

namespace fs = std::filesystem;

std::map<std::string, std::string> Station::Env() const {
  return {{"XDG_CONFIG_HOME", Config().string()},
          {"XDG_DATA_HOME", (folder / "data").string()},
          {"HOME", folder.string()},
          {"USER", "technician"}};
}

// `first` moves only the times, while seq and prev go on from the file: 50 lines with first 100,
// added to a file of 100, get seq 101 to 150 and minutes 100 to 149.
void AppendLines(const fs::path& file, int count, const std::string& detail, int first) {
  fs::create_directories(file.parent_path());
  // The tail of what is there: its last seq and the hash of its last line.
  std::int64_t seq = 0;
  std::optional<std::string> prev;
  for (const std::string& line : LinesOf(file)) {
    const std::size_t at = line.find("\"seq\":");
    // The key with its quotes and colon is 6 characters, so the number starts at at + 6; stoll
    // stops at the first character that is no digit.
    if (at != std::string::npos) seq = std::stoll(line.substr(at + 6));
    prev = record::LineHash(line);
  }
  std::string text;
  for (int i = 0; i < count; ++i) {
    record::Record r;
    r.time = record::TimePoint(std::chrono::milliseconds(1735689600000LL)) +
             std::chrono::minutes(first + i);
    r.program = "nxr4ctl";
    r.version = "0.4.0";
    r.user = "technician";
    r.host = "bench";
    r.operation = record::Operation::Load;
    r.ok = true;
    r.message = "load calibration done";
    r.port = "COM1";
    r.device = "/dev/pts/9";
    r.speed = 115200;
    r.identifier = "NXR4";
    r.detail = detail;
    r.commands = {"?", "U?", "L+015000"};
    r.load = "+015000";
    r.fullScale = "+020000";
    r.seq = ++seq;
    r.prev = prev;
    r.id = record::NewLineId();
    std::string line = record::RecordLine(r);
    // The hash must cover the line without its line end, as LinesOf returns it, or a later call
    // would chain on from a different hash.
    line.pop_back();
    prev = record::LineHash(line);
    text += line + "\n";
  }
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << text;
}

// A missing file gives no lines, so AppendLines starts a new record at seq 1 with no prev.
std::vector<std::string> LinesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteLines(const fs::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
}

// The nxr4cal folder must already exist, since AddStation creates only its parent and a stream
// creates no folders.
void WriteSetting(const Station& s, const std::string& conninfo) {
  const nlohmann::json object{{"conninfo", conninfo}, {"station", s.name}};
  std::ofstream(s.Config() / "nxr4cal" / "central.json") << object.dump();
}

void CentralTest::SetUp() {
  // The skip leaves SetUp with pg_ still null; TearDown runs all the same, and its reset then does
  // nothing.
  if (!pgtest::ServerBin()) GTEST_SKIP() << "no PostgreSQL server on this machine";
  pg_ = std::make_unique<pgtest::PgCluster>(simtest::TestName());
  scratch_ = pg_->Folder() / "stations";
  fs::create_directories(scratch_);
  ASSERT_EQ(pg_->Psql(std::string("CREATE DATABASE ") + kDatabase + ";").status, 0);
  // The schema as an administrator applies it: nxr4ctl central init over the socket.
  Station admin{"admin", scratch_ / "admin"};
  const pgtest::Ran init = pgtest::RunProgram(
      {NXR4CTL_PATH, "central", "init", pg_->AdminConninfo(kDatabase)}, {}, admin.Env());
  ASSERT_EQ(init.status, 0) << init.out << init.err;
}

void CentralTest::TearDown() {
  stations_.clear();
  pg_.reset();
}

Station& CentralTest::AddStation(const std::string& name, bool grant) {
  passwords_[name] = pg_->AddLogin(name);
  if (grant) {
    const pgtest::Ran r = pg_->Psql("GRANT nxr4cal_station TO \"" + name + "\";");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  // Held by pointer so that the returned reference stays valid when a later AddStation makes the
  // vector grow.
  auto s = std::make_unique<Station>(Station{name, scratch_ / name});
  fs::create_directories(s->Config());
  stations_.push_back(std::move(s));
  return *stations_.back();
}

// `args` must not be empty, as its first entry names the command in the failure message.
pgtest::Ran CentralTest::Ctl(const Station& s, const std::vector<std::string>& args,
                             std::chrono::milliseconds limit) {
  std::vector<std::string> argv{NXR4CTL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string line;
  for (const std::string& a : argv) line += a + " ";
  ExpectNoPassword(line, "the command line");
  pgtest::Ran r = pgtest::RunProgram(argv, {}, s.Env(), limit);
  ExpectNoPassword(r.out + r.err, "the output of nxr4ctl " + args.front());
  return r;
}

// A failed ASSERT here returns from Set only; the calling test runs on, marked as failed.
void CentralTest::Set(const Station& s) {
  const pgtest::Ran r =
      Ctl(s, {"central", "set", pg_->TcpConninfo(s.name, kDatabase), "--station", s.name});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

long CentralTest::Rows(const std::string& station) const {
  const std::string where = station.empty() ? "" : " WHERE station = '" + station + "'";
  return std::stol(pg_->Query("SELECT count(*) FROM nxr4cal.records" + where + ";", kDatabase));
}

// Looks for the password of every station added so far, and a failure names the role without
// printing the text.
void CentralTest::ExpectNoPassword(const std::string& text, const std::string& where) const {
  for (const auto& [role, password] : passwords_)
    EXPECT_EQ(text.find(password), std::string::npos) << role << "'s password in " << where;
}

}  // namespace centraltest
