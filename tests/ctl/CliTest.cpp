// What a script meets before any port: help, version, usage errors and their status.
#include <algorithm>

#include "CtlFixture.h"
#include "Version.h"

namespace ctltest {
namespace {

// The newline and indent in each pattern demand that the entry starts a help line, so a mention in
// running text does not count.
TEST_F(CtlTest, HelpListsEveryCommandAndExitStatus) {
  const Outcome o = Run({"--help"});
  ASSERT_EQ(o.status, 0);
  for (const char* command :
       {"\n  ports [--probe]", "\n  map COMn DEVICE", "\n  map --remove COMn", "\n  check ",
        "\n  read ", "\n  write --full-scale N", "\n  zero ", "\n  load VALUE", "\n  backup FILE",
        "\n  restore FILE", "\n  history [--since DATE] [--unit DETAIL] [--operation OP]"})
    EXPECT_NE(o.out.find(command), std::string::npos) << command;
  for (const char* option :
       {"\n      --operator NAME", "\n      --reference TEXT", "\n      --no-record "})
    EXPECT_NE(o.out.find(option), std::string::npos) << option;
  // The space after the number matters: without it "\n  1" would also be found in the line for
  // 130.
  for (const char* status : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  130 "})
    EXPECT_NE(o.out.find(status), std::string::npos) << status;
}

// Compares the whole output, so an extra line would fail too.
TEST_F(CtlTest, VersionIsTheProjects) {
  const Outcome o = Run({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, std::string("nxr4ctl ") + nxr4::kVersion + "\n");
}

// The rows name no port, so a command that slipped through would go to the default COM1, where
// this simulator listens.
TEST_F(CtlTest, UsageErrorsEndWithTwoAndSendNothing) {
  ASSERT_FALSE(StartSim({}, 1).empty());
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"check", "--bogus"},
      {"load"},
      {"write", "--full-scale", "50000"},
  };
  for (const auto& args : cases) {
    const Outcome o = Run(args);
    // The first row has no words, hence the guard before args[0].
    EXPECT_EQ(o.status, 2) << (args.empty() ? "" : args[0]) << "\n" << o.err;
    EXPECT_NE(o.err.find("nxr4ctl: "), std::string::npos);
    EXPECT_NE(o.err.find("Try 'nxr4ctl --help'."), std::string::npos);
  }
  // With --json the refusal is the JSON object's.
  const Outcome mixed = Run({"check", "--json", "--trace", "-"});
  EXPECT_EQ(mixed.status, 2);
  EXPECT_EQ(JsonOf(mixed.out)["error"], "--trace - would mix the trace into the JSON output");
  // Covers the table rows and the --json run together, as the trace gathers everything since
  // StartSim.
  EXPECT_TRUE(ToolLines(SimTrace(1)).empty());
}

}  // namespace
}  // namespace ctltest
