/*
 * Checks how a list of command line words becomes an Invocation, or a UsageError with an exact
 * message. Each row of a table is parsed on its own by ParseArgs, with no state carried from one
 * to the next and no unit or file involved. Accepted words are compared field by field, defaults
 * included; refused ones by the whole text of the error. Many values are only carried along as
 * text here, so a test that passes says nothing about whether such a value makes sense to the
 * command.
 */
#include "Args.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ctl {
namespace {

using Words = std::vector<std::string>;

// A word such as "-050000" is an operand although it begins with a dash, while "-abc" needs "--"
// before it to be one. Options may come on either side of the command, and a short one may have
// its value attached, as in "-pCOM4".
TEST(Args, OptionsStandBeforeOrAfterTheCommandAndNegativeValuesStayValues) {
  const struct {
    Words args;
    Command command;
    std::string port;
    // Empty stands for auto: "--speed=auto" gives no value, while leaving the option out gives
    // 115200.
    std::optional<std::uint32_t> speed;
    bool json;
    // What is left once options and the command are taken out: "map --remove COM5" leaves only
    // COM5.
    Words operands;
  } cases[] = {
      {{"check"}, Command::Check, "COM1", 115200, false, {}},
      {{"-p", "COM3", "--json", "read"}, Command::Read, "COM3", 115200, true, {}},
      {{"read", "--port=/dev/ttyUSB0", "--speed", "38400"},
       Command::Read,
       "/dev/ttyUSB0",
       38400,
       false,
       {}},
      {{"-pCOM4", "--speed=auto", "zero"}, Command::Zero, "COM4", std::nullopt, false, {}},
      {{"load", "-050000"}, Command::Load, "COM1", 115200, false, {"-050000"}},
      {{"load", "-050000", "--json", "-p", "COM2"},
       Command::Load,
       "COM2",
       115200,
       true,
       {"-050000"}},
      {{"--json", "load", "--", "-abc"}, Command::Load, "COM1", 115200, true, {"-abc"}},
      // After "--" every word is a value, the command's name included.
      {{"--", "load", "--json"}, Command::Load, "COM1", 115200, false, {"--json"}},
      {{"map", "--remove", "COM5"}, Command::Map, "COM1", 115200, false, {"COM5"}},
      {{"backup", "-"}, Command::Backup, "COM1", 115200, false, {"-"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The words joined again, so that a failure shows which row it belongs to.
    for (const auto& a : c.args) shown += a + " ";
    const Invocation inv = ParseArgs(c.args);
    EXPECT_EQ(inv.command, c.command) << shown;
    EXPECT_EQ(inv.port, c.port) << shown;
    EXPECT_EQ(inv.speed, c.speed) << shown;
    EXPECT_EQ(inv.json, c.json) << shown;
    EXPECT_EQ(inv.operands, c.operands) << shown;
  }
}

// The word after an option that takes a value is that value, dash or not, so "-5000" is not looked
// up as an option. All three stay text as typed, "4.7Hz" with its unit, and a negative full scale
// is not refused at this stage.
TEST(Args, WriteTakesItsThreeValuesEvenWhenTheyLookLikeOptions) {
  const Invocation inv =
      ParseArgs({"write", "--full-scale", "-5000", "--decimal-point=2", "--rate", "4.7Hz"});
  EXPECT_EQ(inv.fullScale, "-5000");
  EXPECT_EQ(inv.decimalPoint, "2");
  EXPECT_EQ(inv.rate, "4.7Hz");
}

// Messages name an option by its long form even when the short one was typed: "ports -p COM2"
// complains of --port. An option can be known and still be refused for the command, as --rate is
// with read, which is a different message from that for an unknown option.
TEST(Args, UsageErrorsSayWhat) {
  const struct {
    Words args;
    // The complete message, not a part of it, so a change of wording in the parser has to be made
    // here as well.
    const char* says;
  } cases[] = {
      {{}, "no command given"},
      {{"--json"}, "no command given"},
      {{"calibrate"}, "unknown command 'calibrate'"},
      {{"check", "--verbose"}, "unknown option '--verbose'"},
      {{"check", "-x"}, "unknown option '-x'"},
      {{"check", "--json=yes"}, "--json takes no value"},
      {{"check", "-p"}, "--port needs a value"},
      {{"check", "--speed", "9600"}, "--speed: '9600' is not 115200, 57600, 38400 or auto"},
      {{"check", "extra"}, "unexpected 'extra' after check"},
      {{"load"}, "load needs the load VALUE"},
      {{"load", "+1", "+2"}, "unexpected '+2' after load"},
      {{"write", "--full-scale", "50000", "--rate", "960"},
       "write needs --full-scale, --decimal-point and --rate"},
      {{"read", "--rate", "960"}, "--rate does not go with read"},
      {{"check", "--probe"}, "--probe does not go with check"},
      {{"ports", "-p", "COM2"}, "--port does not go with ports"},
      {{"map", "COM2"}, "map needs COMn and DEVICE"},
      {{"map", "--remove"}, "map needs COMn"},
      {{"backup"}, "backup needs a FILE"},
      {{"check", "--trace="}, "--trace: empty file name"},
      {{"ports", "--no-record"}, "--no-record does not go with ports"},
      {{"map", "--remove", "COM2", "--operator", "Sato"}, "--operator does not go with map"},
      {{"history", "--reference", "cert 7"}, "--reference does not go with history"},
      {{"check", "--operator"}, "--operator needs a value"},
      {{"zero", "--since", "2025-05-01"}, "--since does not go with zero"},
      {{"read", "--unit", "S100"}, "--unit does not go with read"},
      {{"load", "+050000", "--operation", "load"}, "--operation does not go with load"},
      {{"check", "--csv"}, "--csv does not go with check"},
      {{"history", "--csv", "--json"}, "--csv and --json do not go together"},
      {{"history", "S100"}, "unexpected 'S100' after history"},
      {{"verify", "--no-record"}, "--no-record does not go with verify"},
      {{"verify", "--since", "2025-05-01"}, "--since does not go with verify"},
      {{"verify", "--speed", "auto"}, "--speed does not go with verify"},
      {{"check", "--expect-head", "1:ab"}, "--expect-head does not go with check"},
      {{"verify", "--expect-head"}, "--expect-head needs a value"},
      {{"central"}, "central needs init, set or status"},
      {{"central", "drop"}, "central: 'drop' is not init, set or status"},
      {{"central", "set"}, "central needs a CONNINFO (a libpq connection string or URI)"},
      {{"central", "status", "host=x"}, "unexpected 'host=x' after central"},
      {{"central", "init", "host=x", "--port", "COM2"}, "--port does not go with central"},
      {{"sync", "host=x"}, "unexpected 'host=x' after sync"},
      {{"sync", "--no-record"}, "--no-record does not go with sync"},
      {{"check", "--central"}, "--central does not go with check"},
      {{"sync", "--central"}, "--central does not go with sync"},
      {{"history", "--station", "bench1"}, "--station needs --central"},
      {{"due", "--central", "--station", "bench1"}, "--station does not go with due"},
      {{"central", "init", "host=x", "--station", "b"}, "--station does not go with central"},
      {{"verify", "--central", "--expect-head", "1:ab"},
       "--expect-head does not go with verify --central"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    try {
      // The result is dropped because only the exception matters; the next line is reached only
      // when the words were accepted. Any other type of exception passes the handler and fails the
      // test.
      ParseArgs(c.args);
      ADD_FAILURE() << "accepted: " << shown;
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.says) << shown;
    }
  }
}

TEST(Args, RecordAndHistoryOptionsReachTheInvocation) {
  // The reference "-12 cert" begins with a dash and holds a space, yet it is one word and so one
  // value.
  const Invocation load =
      ParseArgs({"load", "+050000", "--operator=Sato", "--reference", "-12 cert", "--no-record"});
  EXPECT_EQ(load.operatorName, "Sato");
  EXPECT_EQ(load.reference, "-12 cert");
  EXPECT_FALSE(load.record);
  // Recording is on unless --no-record turns it off, so a command without the option must show
  // true.
  EXPECT_TRUE(ParseArgs({"check"}).record);

  // Here --json stands before the command and the other options after it, some with "=" and some
  // with a separate word; all must reach the same Invocation.
  const Invocation history = ParseArgs(
      {"--json", "history", "--since", "2025-05-01", "--unit=S100", "--operation", "zero"});
  EXPECT_EQ(history.command, Command::History);
  EXPECT_TRUE(history.json);
  EXPECT_EQ(history.since, "2025-05-01");
  EXPECT_EQ(history.unit, "S100");
  EXPECT_EQ(history.operation, "zero");
  EXPECT_TRUE(ParseArgs({"history", "--csv"}).csv);

  const Invocation central =
      ParseArgs({"history", "--central", "--station=bench 2", "--unit", "S100", "--csv"});
  EXPECT_TRUE(central.central);
  EXPECT_EQ(central.station, "bench 2");
  // The operands keep their order, first what central should do and then the connection string.
  // The "=" signs and the space inside that string do not split it.
  const Invocation set =
      ParseArgs({"central", "set", "host=db sslmode=verify-full", "--station", "b1"});
  EXPECT_EQ(set.command, Command::Central);
  EXPECT_EQ(set.operands, (std::vector<std::string>{"set", "host=db sslmode=verify-full"}));
  EXPECT_EQ(set.station, "b1");
  EXPECT_EQ(ParseArgs({"sync"}).command, Command::Sync);

  // Only the "=" after the option's name separates; the value "12:ab" arrives whole, colon
  // included.
  const Invocation verify = ParseArgs({"verify", "--expect-head=12:ab", "--json"});
  EXPECT_EQ(verify.command, Command::Verify);
  EXPECT_EQ(verify.expectHead, "12:ab") << "the head's form is verify's to check";
  EXPECT_TRUE(verify.json);
}

// An empty list or "--json" alone is refused with "no command given", but --help and --version
// must get through without one. Help is also accepted together with a command.
TEST(Args, HelpAndVersionNeedNoCommand) {
  EXPECT_TRUE(ParseArgs({"--help"}).help);
  EXPECT_TRUE(ParseArgs({"-h", "check"}).help);
  EXPECT_TRUE(ParseArgs({"--version"}).version);
}

}  // namespace
}  // namespace ctl
