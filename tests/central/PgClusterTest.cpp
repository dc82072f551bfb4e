// The harness itself: what the central record's tests rely on from a throwaway cluster.
#include <gtest/gtest.h>

#include "PgCluster.h"

namespace {

using pgtest::PgCluster;
using pgtest::RunProgram;

// The SSL and login checks run one after another on a single cluster, each changing one thing from
// a connection that has just worked, so a refusal can be put down to that change.
TEST(PgCluster, TakesTlsWithItsCaAndScramAndRefusesTheOtherCaAndAWrongPassword) {
  if (!pgtest::ServerBin()) GTEST_SKIP() << "no PostgreSQL server on this machine";
  PgCluster pg("harness");
  pg.AddLogin("station");
  const std::string psql = (*pgtest::ServerBin() / "psql").string();
  const auto query = [&](const std::string& conninfo) {
    // -X skips the user's psqlrc and -A -t strip headers and padding, so the output is the bare
    // values, one to a line.
    return RunProgram({psql, "-X", "-A", "-t", "-d", conninfo}, "SHOW ssl; SELECT current_user;");
  };
  const pgtest::Ran tls = query(pg.TcpConninfo("station"));
  ASSERT_EQ(tls.status, 0) << tls.err;
  EXPECT_EQ(tls.out, "on\nstation\n");
  const pgtest::Ran socket = query(pg.SocketConninfo("station"));
  ASSERT_EQ(socket.status, 0) << socket.err;

  const pgtest::Ran otherCa = query(pg.TcpConninfo("station", "postgres", pg.OtherCaFile()));
  EXPECT_NE(otherCa.status, 0);
  EXPECT_NE(otherCa.err.find("certificate verify failed"), std::string::npos) << otherCa.err;

  // A role whose line in the password file is wrong.
  pg.AddLogin("other");
  // The password changes on the server after AddLogin, so the role exists and TLS still succeeds;
  // what fails is the password step.
  ASSERT_EQ(pg.Psql("ALTER ROLE other PASSWORD '" + pgtest::RandomHex(8) + "';").status, 0);
  const pgtest::Ran wrong = query(pg.TcpConninfo("other"));
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.err.find("password authentication failed"), std::string::npos) << wrong.err;
}

TEST(PgCluster, StopsAndStartsAgainAndRestoresAnOlderDump) {
  if (!pgtest::ServerBin()) GTEST_SKIP() << "no PostgreSQL server on this machine";
  PgCluster pg("restart");
  ASSERT_EQ(pg.Psql("CREATE DATABASE d; ").status, 0);
  ASSERT_EQ(
      pg.Query("CREATE TABLE t (n int); INSERT INTO t VALUES (1); SELECT count(*) FROM t;", "d"),
      "1");
  const auto dump = pg.Folder() / "d.dump";
  ASSERT_TRUE(pg.Dump("d", dump));
  // The second row tells the two states apart: the dump holds one row, the live table two.
  ASSERT_EQ(pg.Query("INSERT INTO t VALUES (2); SELECT count(*) FROM t;", "d"), "2");
  // An immediate stop skips the shutdown checkpoint, so the next start replays the log; the count
  // of 2 afterwards shows that the committed row survived.
  ASSERT_TRUE(pg.Stop("immediate"));
  EXPECT_NE(pg.Psql("SELECT 1;").status, 0);
  ASSERT_TRUE(pg.Start());
  EXPECT_EQ(pg.Query("SELECT count(*) FROM t;", "d"), "2");
  // The table still holds two rows here. A count of 1 shows that the restore replaced them; adding
  // to them would give 3.
  ASSERT_TRUE(pg.Restore("d", dump));
  EXPECT_EQ(pg.Query("SELECT count(*) FROM t;", "d"), "1");
}

}  // namespace
