// The cross-built libpq and OpenSSL under Wine against a throwaway cluster of the Linux
// side: TLS with verify-full and scram, and each refusal in libpq's words.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "PgCluster.h"
#include "WineCtl.h"

namespace winctl {
namespace {

namespace fs = std::filesystem;

class CentralWineTest : public WinCtlTest {
 protected:
  void SetUp() override {
    if (!pgtest::ServerBin()) GTEST_SKIP() << "no PostgreSQL server on this machine";
    pg_ = std::make_unique<pgtest::PgCluster>("wine");
    pg_->AddLogin("station");
  }

  // A path as the Windows program opens it, with forward slashes: libpq reads a backslash
  // in a quoted conninfo value as an escape.
  static std::string ForConninfo(const fs::path& path) {
    std::string text = WindowsPath(path);
    for (char& c : text)
      if (c == '\\') c = '/';
    return "'" + text + "'";
  }

  // To 127.0.0.1 over TLS, verify-full; `rest` adds or overrides keywords (the last wins).
  std::string Conninfo(const std::string& rest) const {
    return "host=127.0.0.1 port=" + std::to_string(pg_->Port()) +
           " dbname=postgres user=station sslmode=verify-full sslrootcert=" +
           ForConninfo(pg_->CaFile()) + " connect_timeout=5 " + rest;
  }

  Outcome Probe(const std::string& conninfo) const {
    return RunProgram(PQ_PROBE_EXE_PATH, {conninfo});
  }

  // The user's %APPDATA% in the prefix.
  fs::path AppData() const {
    for (const auto& user : fs::directory_iterator(DriveC() / "users"))
      if (fs::exists(user.path() / "AppData" / "Roaming"))
        return user.path() / "AppData" / "Roaming";
    return {};
  }

  std::unique_ptr<pgtest::PgCluster> pg_;
};

TEST_F(CentralWineTest, ConnectsOverTlsWithScramAndRunsASelect) {
  // The server's log names the method each connection authenticated with.
  ASSERT_EQ(pg_->Psql("ALTER SYSTEM SET log_connections = on; SELECT pg_reload_conf();").status, 0);
  const Outcome o = Probe(Conninfo("passfile=" + ForConninfo(pg_->PassFile())));
  ASSERT_EQ(o.status, 0) << Show(o);
  // A Windows program's text output: CR LF.
  EXPECT_EQ(o.out,
            "ssl on\r\nprotocol TLSv1.3\r\nuser station\r\nselect 1\r\nserver ssl t TLSv1.3\r\n");
  std::ifstream log(pg_->LogFile());
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find("identity=\"station\" method=scram-sha-256"), std::string::npos) << text;
}

TEST_F(CentralWineTest, OpensslLooksOnlyInAFolderThatOnlyAdministratorsWrite) {
  // A folder of the build machine would be one on drive C: that any user may create, and a
  // configuration planted there would be read by every connection.
  const Outcome o = RunProgram(PQ_PROBE_EXE_PATH, {"--openssl-dirs"});
  ASSERT_EQ(o.status, 0) << Show(o);
  EXPECT_EQ(o.out,
            "OPENSSLDIR: \"C:/Program Files/Common Files/SSL\"\r\n"
            "ENGINESDIR: \"C:/Program Files/Common Files/SSL/engines-3\"\r\n"
            "MODULESDIR: \"C:/Program Files/Common Files/SSL/ossl-modules\"\r\n");
}

TEST_F(CentralWineTest, TakesThePasswordFromAppDataAsLibpqDoesOnWindows) {
  // No passfile given: libpq looks in %APPDATA%\postgresql\pgpass.conf.
  EXPECT_NE(Probe(Conninfo("")).status, 0);
  const fs::path appData = AppData();
  ASSERT_FALSE(appData.empty()) << "the prefix has no AppData/Roaming";
  fs::create_directories(appData / "postgresql");
  fs::copy_file(pg_->PassFile(), appData / "postgresql" / "pgpass.conf");
  const Outcome o = Probe(Conninfo(""));
  ASSERT_EQ(o.status, 0) << Show(o);
  EXPECT_NE(o.out.find("select 1\r\n"), std::string::npos) << o.out;
}

TEST_F(CentralWineTest, RefusesInLibpqsWords) {
  pg_->AddLogin("other");
  ASSERT_EQ(pg_->Psql("ALTER ROLE other PASSWORD '" + pgtest::RandomHex(8) + "';").status, 0);
  const std::string passfile = "passfile=" + ForConninfo(pg_->PassFile());
  struct Case {
    const char* what;
    std::string conninfo;
    const char* words;
  };
  const Case cases[] = {
      {"a CA that did not sign the server's certificate",
       Conninfo(passfile + " sslrootcert=" + ForConninfo(pg_->OtherCaFile())),
       "certificate verify failed"},
      // Connected by address, checked against the name: no lookup of the name.
      {"a host name the certificate does not name",
       Conninfo(passfile + " host=station.invalid hostaddr=127.0.0.1"), "does not match host name"},
      {"a password the server does not take", Conninfo(passfile + " user=other"),
       "password authentication failed"},
      {"no password at all", Conninfo("passfile=" + ForConninfo(pg_->Folder() / "none")),
       "no password supplied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Probe(c.conninfo);
    EXPECT_EQ(o.status, 1) << Show(o);
    EXPECT_NE(o.err.find(c.words), std::string::npos) << Show(o);
    EXPECT_EQ(o.out.find("select"), std::string::npos) << Show(o);
  }
}

// nxr4ctl.exe shipping to the central record: the schema applied by an administrator (the
// Linux nxr4ctl over the cluster's socket), a station role, its password where libpq looks
// on Windows, and the setting in the station's %APPDATA%.
class CentralSyncWineTest : public CentralWineTest {
 protected:
  static constexpr const char* kDatabase = "plant";

  void SetUp() override {
    CentralWineTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(pg_->Psql(std::string("CREATE DATABASE ") + kDatabase + ";").status, 0);
    const pgtest::Ran init =
        pgtest::RunProgram({NXR4CTL_PATH, "central", "init", pg_->AdminConninfo(kDatabase)}, {},
                           {{"XDG_CONFIG_HOME", (scratch_.Path() / "admin").string()}});
    ASSERT_EQ(init.status, 0) << init.out << init.err;
    password_ = pg_->AddLogin("bench1");
    ASSERT_EQ(pg_->Psql("GRANT nxr4cal_station TO bench1;").status, 0);
    const fs::path appData = AppData();
    ASSERT_FALSE(appData.empty());
    fs::create_directories(appData / "postgresql");
    fs::copy_file(pg_->PassFile(), appData / "postgresql" / "pgpass.conf");
  }

  std::string StationConninfo(const fs::path& ca) const {
    return "host=127.0.0.1 port=" + std::to_string(pg_->Port()) + " dbname=" + kDatabase +
           " user=bench1 sslmode=verify-full sslrootcert=" + ForConninfo(ca) + " connect_timeout=5";
  }

  // nxr4ctl.exe, with every word it says checked for the station's password.
  Outcome Ctl(const Lines& args) {
    const Outcome o = Run(args);
    EXPECT_EQ((o.out + o.err).find(password_), std::string::npos) << "in " << args.front();
    return o;
  }

  long Rows() const {
    return std::stol(pg_->Query("SELECT count(*) FROM nxr4cal.records;", kDatabase));
  }

  fs::path Setting() const { return AppData() / "nxr4cal" / "central.json"; }

  std::string password_;
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(CentralSyncWineTest, CalibrationsWithTheServerDownAreShippedOnceOverTls) {
  const Outcome set =
      Ctl({"central", "set", StationConninfo(pg_->CaFile()), "--station", "bench1"});
  ASSERT_EQ(set.status, 0) << Show(set);
  ASSERT_TRUE(fs::exists(Setting()));
  EXPECT_FALSE(Has(ReadAll(Setting()), password_));

  ASSERT_FALSE(StartSim({}, 2).empty());
  ASSERT_TRUE(pg_->Stop("fast"));
  for (const char* op : {"check", "zero", "read"}) {
    const Outcome o = Ctl({op, "-p", "COM2"});
    EXPECT_EQ(o.status, 0) << op << "\n" << Show(o);
    EXPECT_EQ(o.err, "") << op;  // nothing of the server in an operation's words
  }
  ASSERT_EQ(Records().size(), 3u);
  const Outcome down = Ctl({"sync"});
  EXPECT_EQ(down.status, 4) << Show(down);
  EXPECT_TRUE(Has(down.err, "nothing answers at 127.0.0.1:")) << Show(down);

  ASSERT_TRUE(pg_->Start());
  // A sync started after a line may still be waiting for the lock: both count.
  const Outcome first = Ctl({"sync"});
  ASSERT_EQ(first.status, 0) << Show(first);
  const Outcome second = Ctl({"sync"});
  ASSERT_EQ(second.status, 0) << Show(second);
  EXPECT_TRUE(Has(second.out, "shipped 0 lines")) << Show(second);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(pg_->Query("SELECT count(DISTINCT id) || ' ' || string_agg(line->>'operation', ',' "
                       "ORDER BY seq) FROM nxr4cal.records WHERE station = 'bench1';",
                       kDatabase),
            "3 check,zero,read");
  // The lines as the station wrote them, byte for byte.
  std::istringstream local(ReadAll(RecordFile()));
  std::string expected;
  for (std::string line; std::getline(local, line);)
    expected += (expected.empty() ? "" : "\n") + line;
  EXPECT_EQ(
      pg_->Query("SELECT string_agg(raw, E'\\n' ORDER BY seq) FROM nxr4cal.records;", kDatabase),
      expected);
  EXPECT_FALSE(Has(ReadAll(RecordFile()), password_));
}

TEST_F(CentralSyncWineTest, AServerSignedByAnotherCaIsRefusedInWords) {
  const Outcome set = Ctl({"central", "set", StationConninfo(pg_->OtherCaFile())});
  EXPECT_EQ(set.status, 4) << Show(set);
  EXPECT_TRUE(Has(set.err, "not signed by the CA this station trusts")) << Show(set);
  EXPECT_FALSE(fs::exists(Setting()));

  // A setting made while the server had another certificate.
  ASSERT_EQ(Ctl({"central", "set", StationConninfo(pg_->CaFile()), "--station", "bench1"}).status,
            0);
  const nlohmann::json setting{{"conninfo", StationConninfo(pg_->OtherCaFile())},
                               {"station", "bench1"}};
  std::ofstream(Setting(), std::ios::binary | std::ios::trunc) << setting.dump();
  ASSERT_FALSE(StartSim({}, 2).empty());
  ASSERT_EQ(Ctl({"check", "-p", "COM2"}).status, 0);
  const Outcome sync = Ctl({"sync"});
  EXPECT_EQ(sync.status, 4) << Show(sync);
  EXPECT_TRUE(Has(sync.err, "not signed by the CA this station trusts")) << Show(sync);
  EXPECT_EQ(Rows(), 0);
}

// With the server up, a calibration's line reaches it without anyone running sync: the
// detached nxr4ctl.exe sync that the calibration started.
TEST_F(CentralSyncWineTest, ACalibrationsLineIsShippedInTheBackground) {
  ASSERT_EQ(Ctl({"central", "set", StationConninfo(pg_->CaFile()), "--station", "bench1"}).status,
            0);
  ASSERT_FALSE(StartSim({}, 2).empty());
  const Outcome zero = Ctl({"zero", "-p", "COM2"});
  ASSERT_EQ(zero.status, 0) << Show(zero);
  EXPECT_EQ(zero.err, "");
  long rows = 0;
  for (int i = 0; i < 200 && rows == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    rows = Rows();
  }
  EXPECT_EQ(rows, 1);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(pg_->Query("SELECT id FROM nxr4cal.records;", kDatabase),
            records[0]["id"].get<std::string>());
}

// The password's words on Windows name the file where libpq looks there, and never the
// password.
TEST_F(CentralSyncWineTest, PasswordTroubleNamesTheWindowsPasswordFile) {
  const std::string passFile = "%APPDATA%\\postgresql\\pgpass.conf";
  const Outcome inString =
      Ctl({"central", "set", StationConninfo(pg_->CaFile()) + " password='" + password_ + "'"});
  EXPECT_EQ(inString.status, 2) << Show(inString);
  EXPECT_TRUE(Has(inString.err, "holds a password")) << Show(inString);
  EXPECT_TRUE(Has(inString.err, passFile)) << Show(inString);
  EXPECT_FALSE(Has(inString.err, "0600")) << "libpq checks no file mode on Windows";
  EXPECT_FALSE(fs::exists(Setting()));

  ASSERT_EQ(Ctl({"central", "set", StationConninfo(pg_->CaFile()), "--station", "bench1"}).status,
            0);
  const fs::path file = AppData() / "postgresql" / "pgpass.conf";
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* words;
  };
  const Case cases[] = {
      {"a password the server does not take",
       [&] {
         ASSERT_EQ(pg_->Psql("ALTER ROLE bench1 PASSWORD '" + pgtest::RandomHex(8) + "';").status,
                   0);
       },
       "refused the password"},
      {"no password file", [&] { fs::remove(file); }, "has none for it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const Outcome sync = Ctl({"sync"});
    EXPECT_EQ(sync.status, 4) << Show(sync);
    EXPECT_TRUE(Has(sync.err, c.words)) << Show(sync);
    EXPECT_TRUE(Has(sync.err, passFile)) << Show(sync);
  }
}

// What an auditor runs, on Windows: the central record read back with history's filters, the
// station's status, and verify --central after a line was changed and after the tail was cut.
TEST_F(CentralSyncWineTest, ReadsTheCentralRecordAndComparesTheStationsChainWithIt) {
  ASSERT_EQ(Ctl({"central", "set", StationConninfo(pg_->CaFile()), "--station", "bench1"}).status,
            0);
  ASSERT_FALSE(StartSim({}, 2).empty());
  for (const char* op : {"check", "zero", "check"}) ASSERT_EQ(Ctl({op, "-p", "COM2"}).status, 0);
  ASSERT_EQ(Ctl({"sync"}).status, 0);
  ASSERT_EQ(Rows(), 3);

  struct Case {
    Lines args;
    std::size_t rows;
  } cases[] = {
      {{"history", "--central", "--json"}, 3},
      {{"history", "--central", "--json", "--operation", "zero"}, 1},
      {{"history", "--central", "--json", "--station", "bench1"}, 3},
      {{"history", "--central", "--json", "--station", "bench2"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome o = Ctl(c.args);
    ASSERT_EQ(o.status, 0) << Show(o);
    const nlohmann::json rows = nlohmann::json::parse(o.out, nullptr, false);
    ASSERT_TRUE(rows.is_array()) << o.out;
    EXPECT_EQ(rows.size(), c.rows) << o.out;
  }
  const Outcome status = Ctl({"central", "status"});
  EXPECT_EQ(status.status, 0) << Show(status);
  EXPECT_TRUE(Has(status.out, "pending: 0 lines")) << Show(status);
  EXPECT_TRUE(Has(status.out, "in step")) << Show(status);

  const Outcome intact = Ctl({"verify", "--central"});
  EXPECT_EQ(intact.status, 0) << Show(intact);
  EXPECT_TRUE(Has(intact.out, "same as shipped: 3 lines")) << Show(intact);

  const fs::path file = RecordFile();
  std::vector<std::string> lines;
  {
    std::istringstream in(ReadAll(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 3u);
  const auto write = [&](const std::vector<std::string>& which) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : which) out << line << "\n";
  };
  std::vector<std::string> changed = lines;
  ASSERT_NE(changed[1].find("\"port\":\"COM2\""), std::string::npos) << changed[1];
  changed[1].replace(changed[1].find("\"port\":\"COM2\""), 13, "\"port\":\"COM7\"");
  write(changed);
  const Outcome altered = Ctl({"verify", "--central"});
  EXPECT_EQ(altered.status, 1) << Show(altered);
  EXPECT_TRUE(Has(altered.out, "changed: line 2 (seq 2)")) << Show(altered);

  write({lines.begin(), lines.begin() + 2});
  EXPECT_EQ(Ctl({"verify"}).status, 0);  // locally a whole chain: only the server shows it
  const Outcome cut = Ctl({"verify", "--central"});
  EXPECT_EQ(cut.status, 1) << Show(cut);
  EXPECT_TRUE(Has(cut.out, "cut: the local record ends before seq 3")) << Show(cut);
}

}  // namespace
}  // namespace winctl
