// The window's options: its own are taken, Qt's are handed on, anything else is refused.
#include <gtest/gtest.h>

#include "CommandLine.h"

namespace app {
namespace {

using Action = CommandLine::Action;

// Runs each row through ParseCommandLine and compares as much of the result as its action makes
// meaningful. The last row shows that an error outranks an earlier --version.
TEST(CommandLine, OwnOptionsTakenQtsHandedOnTheRestRefused) {
  const struct {
    std::vector<std::string> args;
    Action action;
    bool record;
    std::string trace;
    // The expected form, not a copy of the input: "-style=fusion" goes in as one argument and must
    // come out as "-style" and "fusion".
    std::vector<std::string> qt;  // after the program name
  } cases[] = {
      {{}, Action::Run, true, "", {}},
      {{"--help"}, Action::Help, true, "", {}},
      {{"-h"}, Action::Help, true, "", {}},
      {{"--version"}, Action::Version, true, "", {}},
      {{"-v"}, Action::Version, true, "", {}},
      {{"--no-record"}, Action::Run, false, "", {}},
      {{"--trace", "-"}, Action::Run, true, "-", {}},
      {{"--trace=/tmp/t.txt", "--no-record"}, Action::Run, false, "/tmp/t.txt", {}},
      {{"-platform", "offscreen", "--trace", "t", "-style=fusion", "-reverse"},
       Action::Run,
       true,
       "t",
       {"-platform", "offscreen", "-style", "fusion", "-reverse"}},
      {{"-geometry", "400x300+10+10", "-display", ":1"},
       Action::Run,
       true,
       "",
       {"-geometry", "400x300+10+10", "-display", ":1"}},
      {{"--bogus"}, Action::Usage, true, "", {}},
      {{"-x"}, Action::Usage, true, "", {}},
      {{"COM3"}, Action::Usage, true, "", {}},
      {{"--trace"}, Action::Usage, true, "", {}},
      {{"--trace="}, Action::Usage, true, "", {}},
      {{"-platform"}, Action::Usage, true, "", {}},
      {{"--no-record=yes"}, Action::Usage, true, "", {}},
      {{"--version", "--bogus"}, Action::Usage, true, "", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"nxr4cal"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string shown;
    // Names the failing row in the messages, since the loop gives all rows the same source lines.
    for (const std::string& arg : c.args) shown += arg + " ";
    const CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.action, c.action) << shown << line.error;
    // A refused command line must say why; its other fields are left unchecked, so their values in
    // these rows carry no meaning.
    if (c.action == Action::Usage) {
      EXPECT_FALSE(line.error.empty()) << shown;
      continue;
    }
    // Help and Version rows are done once the action matches; their record, trace and qt columns
    // are not compared.
    if (c.action != Action::Run) continue;
    EXPECT_EQ(line.record, c.record) << shown;
    EXPECT_EQ(line.trace, c.trace) << shown;
    // The program name must stay in front, because Qt takes the first argument as the program and
    // not as an option.
    std::vector<std::string> qt = {"nxr4cal"};
    qt.insert(qt.end(), c.qt.begin(), c.qt.end());
    EXPECT_EQ(line.qtArguments, qt) << shown;
  }
}

// Platform and display must also be readable on their own, apart from the list handed on to Qt.
TEST(CommandLine, PlatformAndDisplayForTheDisplayCheck) {
  const CommandLine line =
      ParseCommandLine({"nxr4cal", "-platform", "xcb", "-display", ":3", "--no-record"});
  EXPECT_EQ(line.platform, "xcb");
  EXPECT_EQ(line.display, ":3");
}

}  // namespace
}  // namespace app
