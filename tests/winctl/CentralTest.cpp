// The cross-built libpq and OpenSSL under Wine against a throwaway cluster of the Linux
// side: TLS with verify-full and scram, and each refusal in libpq's words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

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

}  // namespace
}  // namespace winctl
