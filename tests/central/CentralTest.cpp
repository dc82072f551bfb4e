// nxr4ctl and the central record against a real PostgreSQL server of the test's own: the
// schema, a station's setting, shipping exactly once through failures, and reading back.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "CentralFixture.h"
#include "Child.h"
#include "SimProcess.h"

namespace centraltest {
namespace {

namespace fs = std::filesystem;
using pgtest::Ran;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// nxr4ctl started without waiting, for a test that stops it or its server halfway.
class Running {
 public:
  Running(const Station& s, const std::vector<std::string>& args) : child_(Options(s, args)) {}
  void Kill() { child_.Signal(SIGKILL); }
  int Wait() { return child_.Finish(std::chrono::seconds(120)).status; }

 private:
  static testsupport::Options Options(const Station& s, const std::vector<std::string>& args) {
    testsupport::Options o;
    o.argv = {NXR4CTL_PATH};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    for (const auto& [name, value] : s.Env()) o.env.emplace_back(name, value);
    o.out = testsupport::Stream::kNull;
    o.err = testsupport::Stream::kNull;
    return o;
  }
  testsupport::Child child_;
};

// Polls until the server holds more than `low` rows and fewer than `high`; false when
// that moment was never seen within the limit.
bool WaitBetween(const std::function<long()>& rows, long low, long high) {
  for (int i = 0; i < 1500; ++i) {
    const long n = rows();
    if (n > low && n < high) return true;
    if (n >= high) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(CentralTest, InitAgainCreatesNothingAndTheTableRefusesChangeToStationsAndOwner) {
  Station admin{"admin", scratch_ / "admin"};
  const Ran again = pgtest::RunProgram(
      {NXR4CTL_PATH, "central", "init", pg_->AdminConninfo(kDatabase)}, {}, admin.Env());
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(Has(again.out, "created:")) << again.out;
  for (const char* part :
       {"already there: schema nxr4cal", "already there: table nxr4cal.records",
        "already there: trigger records_append_only", "already there: index records_detail_time",
        "already there: role nxr4cal_station"})
    EXPECT_TRUE(Has(again.out, part)) << part << "\n" << again.out;

  // A fresh database: init says what it made.
  ASSERT_EQ(pg_->Psql("CREATE DATABASE other;").status, 0);
  const Ran fresh = pgtest::RunProgram(
      {NXR4CTL_PATH, "central", "init", pg_->AdminConninfo("other")}, {}, admin.Env());
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_TRUE(Has(fresh.out, "created: schema nxr4cal")) << fresh.out;
  EXPECT_TRUE(Has(fresh.out, "created: table nxr4cal.records")) << fresh.out;

  Station& s = AddStation("bench1");
  Set(s);
  AppendLines(s.Record(), 3);
  ASSERT_EQ(Ctl(s, {"sync"}).status, 0);
  ASSERT_EQ(Rows(), 3);
  // What a station's login (or whoever holds its password) and the owner may not do.
  struct Case {
    const char* sql;
    bool asStation;
    const char* refusal;
  } cases[] = {
      {"UPDATE nxr4cal.records SET station = 'x';", true, "permission denied"},
      {"DELETE FROM nxr4cal.records;", true, "permission denied"},
      {"TRUNCATE nxr4cal.records;", true, "permission denied"},
      {"UPDATE nxr4cal.records SET station = 'x';", false, "append-only: UPDATE refused"},
      {"DELETE FROM nxr4cal.records;", false, "append-only: DELETE refused"},
      {"TRUNCATE nxr4cal.records;", false, "append-only: TRUNCATE refused"},
      // A station names no time or login of its own.
      {"INSERT INTO nxr4cal.records (id, station, hash, raw, login) SELECT gen_random_uuid(), "
       "'x', hash, raw, 'someone' FROM nxr4cal.records LIMIT 1;",
       true, "permission denied"},
  };
  const std::string psql = (*pgtest::ServerBin() / "psql").string();
  for (const Case& c : cases) {
    const Ran r = c.asStation ? pgtest::RunProgram({psql, "-X", "-v", "ON_ERROR_STOP=1", "-d",
                                                    pg_->TcpConninfo("bench1", kDatabase)},
                                                   c.sql)
                              : pg_->Psql(c.sql, kDatabase);
    EXPECT_NE(r.status, 0) << c.sql;
    EXPECT_TRUE(Has(r.err, c.refusal)) << c.sql << "\n" << r.err;
  }
  EXPECT_EQ(Rows("bench1"), 3);
  EXPECT_EQ(pg_->Query("SELECT string_agg(DISTINCT login, ',') FROM nxr4cal.records;", kDatabase),
            "bench1");
}

TEST_F(CentralTest, SetRefusesAPasswordInWordsAndSavesOnlyWhatWasChecked) {
  Station& s = AddStation("bench1");
  const std::string good = pg_->TcpConninfo("bench1", kDatabase);
  const std::string secret = passwords_["bench1"];
  for (const std::string& conninfo :
       {good + " password=" + secret, good + " password='" + secret + "'",
        "postgresql://bench1:" + secret + "@127.0.0.1:" + std::to_string(pg_->Port()) + "/" +
            kDatabase + "?sslmode=verify-full"}) {
    const Ran r = pgtest::RunProgram({NXR4CTL_PATH, "central", "set", conninfo}, {}, s.Env());
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Has(r.err, "holds a password")) << r.err;
    EXPECT_TRUE(Has(r.err, "password file")) << r.err;
    EXPECT_FALSE(Has(r.out + r.err, secret)) << r.err;
    EXPECT_FALSE(fs::exists(s.Config() / "nxr4cal" / "central.json"));
  }
  // Not saved when the server cannot be reached or the role may not ship.
  Station& reader = AddStation("auditor", false);
  const Ran noRight = Ctl(reader, {"central", "set", pg_->TcpConninfo("auditor", kDatabase)});
  EXPECT_EQ(noRight.status, 4);
  EXPECT_TRUE(Has(noRight.err, "may not add to and read nxr4cal.records")) << noRight.err;
  EXPECT_FALSE(fs::exists(reader.Config() / "nxr4cal" / "central.json"));

  Set(s);
  const std::string saved = ReadAll(s.Config() / "nxr4cal" / "central.json");
  EXPECT_TRUE(Has(saved, "sslmode=verify-full")) << saved;
  EXPECT_TRUE(Has(saved, "\"station\": \"bench1\"")) << saved;
  ExpectNoPassword(saved, "central.json");

  AppendLines(s.Record(), 4);
  const Ran before = Ctl(s, {"central", "status"});
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_TRUE(Has(before.out, "pending: 4 lines")) << before.out;
  EXPECT_TRUE(Has(before.out, "last shipped: never")) << before.out;
  EXPECT_TRUE(Has(before.out, "TLS: reachable")) << before.out;
  ASSERT_EQ(Ctl(s, {"sync"}).status, 0);
  const Ran after = Ctl(s, {"central", "status"});
  EXPECT_TRUE(Has(after.out, "pending: 0 lines")) << after.out;
  EXPECT_TRUE(Has(after.out, "in step")) << after.out;
  EXPECT_TRUE(Has(after.out, "on the server: 4 lines of this station, head 4:")) << after.out;
}

// Each way of not getting in, in sync's and status's words, and quickly.
TEST_F(CentralTest, FailuresToConnectAreSaidInWordsWithoutWaiting) {
  Station& s = AddStation("bench1");
  Set(s);
  AppendLines(s.Record(), 2);
  const fs::path setting = s.Config() / "nxr4cal" / "central.json";
  const std::string good = pg_->TcpConninfo("bench1", kDatabase);
  const std::string port = std::to_string(pg_->Port());
  pg_->AddLogin("nobody");  // no nxr4cal_station
  ASSERT_EQ(pg_->Psql("ALTER ROLE bench1 PASSWORD 'changed-by-it';").status, 0);
  // The role's old password is in the file now; a second role keeps the right one.
  pg_->AddLogin("bench2");
  ASSERT_EQ(pg_->Psql("GRANT nxr4cal_station TO bench2;").status, 0);
  const std::string bench2 = pg_->TcpConninfo("bench2", kDatabase);
  struct Case {
    std::string conninfo;
    const char* words;
  } cases[] = {
      {bench2 + " sslrootcert=" + pg_->OtherCaFile().string(),
       "not signed by the CA this station trusts"},
      {good, "refused the password"},
      {"host=127.0.0.1 port=1 dbname=plant user=bench2 connect_timeout=2", "nothing answers at"},
      {"host=wrong.invalid hostaddr=127.0.0.1 port=" + port +
           " dbname=plant user=bench2 "
           "sslmode=verify-full sslrootcert=" +
           pg_->CaFile().string() + " passfile=" + pg_->PassFile().string(),
       "for another host name"},
      {pg_->TcpConninfo("nobody", kDatabase), "lacks the right for"},
      {pg_->TcpConninfo("bench2", "nosuch"), "has no such database"},
  };
  for (const Case& c : cases) {
    WriteSetting(s, c.conninfo);
    const auto began = std::chrono::steady_clock::now();
    const Ran sync = Ctl(s, {"sync"});
    const Ran status = Ctl(s, {"central", "status"});
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(12)) << c.words;
    EXPECT_EQ(sync.status, 4) << c.conninfo << "\n" << sync.err;
    EXPECT_TRUE(Has(sync.err, c.words)) << c.words << "\n" << sync.err;
    EXPECT_EQ(status.status, 4) << status.out;
    EXPECT_TRUE(Has(status.err, c.words)) << c.words << "\n" << status.err;
    EXPECT_TRUE(Has(status.out, "not reachable") || Has(status.out, "lacks a right")) << status.out;
  }
  EXPECT_EQ(Rows(), 0);
}

// Real calibrations through nxr4-sim while the server is down: each is a calibration as
// without a server, its line pending; sync later ships each once.
TEST_F(CentralTest, CalibrationsWithTheServerDownAreShippedOnceByTheNextSync) {
  Station& s = AddStation("bench1");
  Set(s);
  simtest::SimProcess sim(s.Config(), {"--com", "1"});
  ASSERT_FALSE(sim.WaitReady().empty());
  ASSERT_TRUE(pg_->Stop("fast"));
  for (const char* op : {"check", "zero", "read"}) {
    const auto began = std::chrono::steady_clock::now();
    const Ran r = Ctl(s, {op, "--port", "COM1"});
    EXPECT_EQ(r.status, 0) << op << "\n" << r.err;
    EXPECT_EQ(r.err, "") << op;  // nothing of the server in an operation's words
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3)) << op;
  }
  ASSERT_EQ(LinesOf(s.Record()).size(), 3u);
  const Ran down = Ctl(s, {"sync"});
  EXPECT_EQ(down.status, 4);
  EXPECT_TRUE(Has(down.err, "nothing answers at 127.0.0.1:")) << down.err;

  ASSERT_TRUE(pg_->Start());
  // The sync started after each line may still be waiting for the lock: both count.
  const Ran first = Ctl(s, {"sync"});
  ASSERT_EQ(first.status, 0) << first.err;
  const Ran second = Ctl(s, {"sync"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(Has(second.out, "shipped 0 lines")) << second.out;
  EXPECT_EQ(Rows("bench1"), 3);
  EXPECT_EQ(pg_->Query("SELECT count(DISTINCT id) || ' ' || string_agg(line->>'operation', ',' "
                       "ORDER BY seq) FROM nxr4cal.records;",
                       kDatabase),
            "3 check,zero,read");
}

// With the server up, the line of a calibration reaches it without anyone running sync.
TEST_F(CentralTest, ACalibrationsLineIsShippedInTheBackground) {
  Station& s = AddStation("bench1");
  Set(s);
  simtest::SimProcess sim(s.Config(), {"--com", "1"});
  ASSERT_FALSE(sim.WaitReady().empty());
  const Ran r = Ctl(s, {"zero", "--port", "COM1"});
  ASSERT_EQ(r.status, 0) << r.err;
  long rows = 0;
  for (int i = 0; i < 200 && rows == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    rows = Rows("bench1");
  }
  EXPECT_EQ(rows, 1);
  const std::vector<std::string> lines = LinesOf(s.Record());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(pg_->Query("SELECT raw FROM nxr4cal.records;", kDatabase), lines[0]);
}

struct Interruption {
  const char* name;
  bool killClient;  // else the server stops with -m immediate
};

class Interrupted : public CentralTest, public ::testing::WithParamInterface<Interruption> {};

// Halfway through the batches the client is killed, or the server stops at once: the
// batches committed stay, the one in flight is gone whole, and the next sync ships the
// rest: every line exactly once.
TEST_P(Interrupted, MidBatchThenSyncAgainStoresEveryLineExactlyOnce) {
  Station& s = AddStation("bench1");
  Set(s);
  constexpr long kLines = 30000;
  AppendLines(s.Record(), kLines);
  {
    Running sync(s, {"sync"});
    ASSERT_TRUE(WaitBetween([&] { return Rows(); }, 0, kLines)) << "never caught halfway";
    if (GetParam().killClient) {
      sync.Kill();
      EXPECT_EQ(sync.Wait(), 128 + SIGKILL);
    } else {
      ASSERT_TRUE(pg_->Stop("immediate"));
      EXPECT_EQ(sync.Wait(), 4);
      ASSERT_TRUE(pg_->Start());
    }
  }
  const long kept = Rows();
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, kLines);
  EXPECT_EQ(kept % 2000, 0) << "a batch was kept in part";
  const Ran again = Ctl(s, {"sync"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Has(again.out, "shipped " + std::to_string(kLines - kept) + " lines")) << again.out;
  EXPECT_EQ(Rows(), kLines);
  EXPECT_EQ(pg_->Query("SELECT count(DISTINCT id) || ' ' || min(seq) || ' ' || max(seq) FROM "
                       "nxr4cal.records;",
                       kDatabase),
            std::to_string(kLines) + " 1 " + std::to_string(kLines));
}

INSTANTIATE_TEST_SUITE_P(Central, Interrupted,
                         ::testing::Values(Interruption{"ClientKilled", true},
                                           Interruption{"ServerStoppedImmediately", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CentralTest, AServerRestoredFromAnOlderDumpGetsTheMissingLinesAgain) {
  Station& s = AddStation("bench1");
  Set(s);
  AppendLines(s.Record(), 100);
  ASSERT_EQ(Ctl(s, {"sync"}).status, 0);
  const fs::path dump = pg_->Folder() / "older.dump";
  ASSERT_TRUE(pg_->Dump(kDatabase, dump));
  AppendLines(s.Record(), 50, "S100", 100);
  ASSERT_EQ(Ctl(s, {"sync"}).status, 0);
  ASSERT_EQ(Rows(), 150);
  ASSERT_TRUE(pg_->Restore(kDatabase, dump));
  ASSERT_EQ(Rows(), 100);
  // The restored server is still append-only.
  EXPECT_NE(pg_->Psql("DELETE FROM nxr4cal.records;", kDatabase).status, 0);
  const Ran again = Ctl(s, {"sync"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(Has(again.out, "shipped 50 lines")) << again.out;
  EXPECT_EQ(Rows(), 150);
  EXPECT_EQ(Ctl(s, {"verify", "--central"}).status, 0);
}

// A line whose id the server holds with other content: refused, kept out, named; the other
// lines of the batch are stored.
TEST_F(CentralTest, TheSameIdWithOtherContentIsAConflictNamedByItsLine) {
  Station& s = AddStation("bench1");
  Set(s);
  AppendLines(s.Record(), 5);
  const std::vector<std::string> lines = LinesOf(s.Record());
  const std::string id = lines[2].substr(lines[2].find("\"id\":\"") + 6, 36);
  // Another line under that id got there first (a copied record, say).
  std::string other = lines[2];
  other.replace(other.find("load calibration done"), 21, "load calibration DONE");
  ASSERT_EQ(pg_->Psql("INSERT INTO nxr4cal.records (id, station, hash, raw) VALUES ('" + id +
                          "', 'bench1', encode(sha256(convert_to($x$" + other +
                          "$x$, 'UTF8')), 'hex'), $x$" + other + "$x$);",
                      kDatabase)
                .status,
            0);
  const Ran r = Ctl(s, {"sync"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "conflict: ")) << r.err;
  EXPECT_TRUE(Has(r.err, "records.jsonl line 3 (seq 3), id " + id)) << r.err;
  EXPECT_TRUE(Has(r.err, "other content under this id; the line was kept out")) << r.err;
  EXPECT_EQ(Rows(), 5);  // four of this record and the other one
  EXPECT_EQ(pg_->Query("SELECT raw FROM nxr4cal.records WHERE id = '" + id + "';", kDatabase),
            other);
  // And again: still a conflict, still nothing stored twice.
  EXPECT_EQ(Ctl(s, {"sync"}).status, 1);
  EXPECT_EQ(Rows(), 5);
  EXPECT_EQ(Ctl(s, {"verify", "--central"}).status, 1);
}

TEST_F(CentralTest, TwentyStationsSyncingAtOnceStoreEachLineOnce) {
  constexpr int kStations = 20, kLines = 1000;
  std::vector<Station*> all;
  for (int i = 0; i < kStations; ++i) {
    Station& s = AddStation("bench" + std::to_string(i));
    Set(s);
    AppendLines(s.Record(), kLines, "S" + std::to_string(i));
    all.push_back(&s);
  }
  {
    std::vector<std::unique_ptr<Running>> syncs;
    for (Station* s : all)
      syncs.push_back(std::make_unique<Running>(*s, std::vector<std::string>{"sync"}));
    for (auto& sync : syncs) EXPECT_EQ(sync->Wait(), 0);
  }
  EXPECT_EQ(Rows(), kStations * kLines);
  EXPECT_EQ(pg_->Query("SELECT count(DISTINCT id) FROM nxr4cal.records;", kDatabase),
            std::to_string(kStations * kLines));
  EXPECT_EQ(
      pg_->Query("SELECT count(*) FROM (SELECT station FROM nxr4cal.records GROUP BY "
                 "station HAVING count(*) = " +
                     std::to_string(kLines) + " AND max(seq) = " + std::to_string(kLines) + ") s;",
                 kDatabase),
      std::to_string(kStations));
}

TEST_F(CentralTest, VerifyCentralShowsALineChangedLocallyAndACutTail) {
  Station& s = AddStation("bench1");
  Set(s);
  AppendLines(s.Record(), 10);
  ASSERT_EQ(Ctl(s, {"sync"}).status, 0);
  AppendLines(s.Record(), 2, "S100", 10);  // pending, which is no break
  const std::vector<std::string> lines = LinesOf(s.Record());

  const Ran intact = Ctl(s, {"verify", "--central"});
  EXPECT_EQ(intact.status, 0) << intact.out << intact.err;
  EXPECT_TRUE(Has(intact.out, "intact: ")) << intact.out;
  EXPECT_TRUE(Has(intact.out, "same as shipped: 10 lines")) << intact.out;
  EXPECT_TRUE(Has(intact.out, "pending: 2 lines")) << intact.out;

  std::vector<std::string> changed = lines;
  changed[3].replace(changed[3].find("+015000"), 7, "+016000");
  WriteLines(s.Record(), changed);
  const Ran altered = Ctl(s, {"verify", "--central"});
  EXPECT_EQ(altered.status, 1);
  EXPECT_TRUE(Has(altered.out, "broken: ")) << altered.out;
  EXPECT_TRUE(Has(altered.out, "changed: line 4 (seq 4)")) << altered.out;
  EXPECT_TRUE(Has(altered.out, "same as shipped: 9 lines")) << altered.out;

  // The tail cut back to seq 7: locally a whole chain, only the server shows it.
  WriteLines(s.Record(), {lines.begin(), lines.begin() + 7});
  EXPECT_EQ(Ctl(s, {"verify"}).status, 0);
  const Ran cut = Ctl(s, {"verify", "--central"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_TRUE(Has(cut.out, "cut: the local record ends before seq 8, 9, 10")) << cut.out;
  const Ran json = Ctl(s, {"verify", "--central", "--json"});
  const nlohmann::json object = nlohmann::json::parse(json.out);
  EXPECT_EQ(object.at("result"), "broken");
  EXPECT_EQ(object.at("missing").size(), 3u);
  EXPECT_EQ(object.at("same"), 7);
}

TEST_F(CentralTest, HistoryAndDueCentralReadEveryStation) {
  Station& a = AddStation("bench1");
  Station& b = AddStation("bench2");
  Set(a);
  Set(b);
  AppendLines(a.Record(), 3, "S100", 0);
  AppendLines(b.Record(), 2, "S200", 1);
  AppendLines(b.Record(), 1, "S100", 10);
  ASSERT_EQ(Ctl(a, {"sync"}).status, 0);
  ASSERT_EQ(Ctl(b, {"sync"}).status, 0);

  struct Case {
    std::vector<std::string> args;
    int rows;
  } cases[] = {
      {{"history", "--central", "--json"}, 6},
      {{"history", "--central", "--json", "--unit", "S100"}, 4},
      {{"history", "--central", "--json", "--unit", "S100", "--station", "bench2"}, 1},
      {{"history", "--central", "--json", "--station", "bench2"}, 3},
      {{"history", "--central", "--json", "--since", "2025-01-01T00:05Z"}, 1},
      {{"history", "--central", "--json", "--operation", "zero"}, 0},
  };
  for (const Case& c : cases) {
    const Ran r = Ctl(a, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.rows))
        << testing::PrintToString(c.args) << "\n"
        << r.out;
  }
  // In time order across stations, and each line as its station wrote it.
  const Ran all = Ctl(a, {"history", "--central", "--json"});
  const nlohmann::json rows = nlohmann::json::parse(all.out);
  ASSERT_EQ(rows.size(), 6u);
  // Minutes 0, 1, 1, 2, 2, 10; at the same minute bench1 before bench2.
  const char* details[] = {"S100", "S100", "S200", "S100", "S200", "S100"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rows[i].at("detail"), details[i]) << i;
    if (i > 0) {
      EXPECT_LE(rows[i - 1].at("time").get<std::string>(), rows[i].at("time").get<std::string>());
    }
  }
  const Ran csv = Ctl(a, {"history", "--central", "--csv", "--unit", "S200"});
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 3) << csv.out;
  const Ran table = Ctl(a, {"history", "--central"});
  EXPECT_TRUE(Has(table.out, "S200")) << table.out;

  const Ran due = Ctl(a, {"due", "--central", "--json"});
  ASSERT_EQ(due.status, 0) << due.err;
  EXPECT_TRUE(Has(due.out, "NXR4/S100")) << due.out;
  EXPECT_TRUE(Has(due.out, "NXR4/S200")) << due.out;
  const Ran localDue = Ctl(a, {"due", "--json"});
  EXPECT_FALSE(Has(localDue.out, "NXR4/S200")) << localDue.out;
}

// The password reaches libpq through its password file alone: it is in no file of the
// station's, no record, trace or message (every nxr4ctl output of these tests is checked
// as it comes), and no command line (each one the tests give is checked too).
TEST_F(CentralTest, ThePasswordIsInNoFileTraceOrCommandLineOfTheStation) {
  Station& s = AddStation("bench1");
  Set(s);
  simtest::SimProcess sim(s.Config(), {"--com", "1"});
  ASSERT_FALSE(sim.WaitReady().empty());
  const fs::path trace = s.folder / "zero.trace";
  ASSERT_EQ(Ctl(s, {"zero", "--port", "COM1", "--trace", trace.string()}).status, 0);
  ASSERT_EQ(Ctl(s, {"sync"}).status, 0);
  ASSERT_EQ(Ctl(s, {"central", "status"}).status, 0);
  ASSERT_EQ(Ctl(s, {"history", "--central", "--json"}).status, 0);
  ASSERT_EQ(Rows(), 1);
  for (const auto& entry : fs::recursive_directory_iterator(s.folder))
    if (entry.is_regular_file()) ExpectNoPassword(ReadAll(entry.path()), entry.path().string());
  // The server's log names no password either (a failed login included).
  WriteSetting(s, pg_->TcpConninfo("bench1", kDatabase, pg_->OtherCaFile()));
  EXPECT_EQ(Ctl(s, {"sync"}).status, 4);
  ExpectNoPassword(ReadAll(pg_->LogFile()), "the server's log");
}

// Unencrypted only to this machine goes without a word; to a host by name, the warning
// comes with each command that connects. (The name is never resolved: hostaddr says where.)
TEST_F(CentralTest, AConnectionWithoutTlsToAnotherHostIsWarnedAbout) {
  Station& s = AddStation("bench1");
  {
    std::ofstream pass(pg_->PassFile(), std::ios::app);
    pass << "central.invalid:" << pg_->Port() << ":*:bench1:" << passwords_["bench1"] << "\n";
  }
  const std::string port = std::to_string(pg_->Port());
  const std::string rest = " port=" + port +
                           " dbname=plant user=bench1 passfile=" + pg_->PassFile().string() +
                           " connect_timeout=5";
  struct Case {
    std::string conninfo;
    bool warned;
  } cases[] = {
      {"host=central.invalid hostaddr=127.0.0.1 sslmode=disable" + rest, true},
      {"host=127.0.0.1 sslmode=disable" + rest, false},
      {"host=" + pg_->SocketDir().string() + rest, false},
      {pg_->TcpConninfo("bench1", kDatabase), false},
  };
  for (const Case& c : cases) {
    const Ran set = Ctl(s, {"central", "set", c.conninfo, "--station", "bench1"});
    ASSERT_EQ(set.status, 0) << c.conninfo << "\n" << set.err;
    const Ran sync = Ctl(s, {"sync"});
    ASSERT_EQ(sync.status, 0) << sync.err;
    for (const Ran* r : {&set, &sync}) {
      EXPECT_EQ(Has(r->err, "is not encrypted (no TLS)"), c.warned) << c.conninfo << "\n" << r->err;
      EXPECT_LE(std::count(r->err.begin(), r->err.end(), '\n'), 1) << r->err;
    }
  }
}

}  // namespace
}  // namespace centraltest
