/*
 * Checks how command line arguments become an Options value with the unit's state, its faults and
 * the adapter, without starting a unit. ParseOptions takes the argument list and throws UsageError
 * for what it refuses, and SetFaults turns fault names into flags. The last test reads HelpText
 * and feeds the option names found there back into the parser, so a new option needs an entry in
 * the sample table as well.
 */
#include "Options.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace sim {
namespace {

TEST(OptionsTest, DefaultsAreAWorkingUnitOnCom1) {
  const Options o = ParseOptions({});
  EXPECT_EQ(o.com, 1u);
  EXPECT_EQ(o.state.identifier, "NXR4");
  // Pins just the length, so the default text can change as long as it keeps the four characters.
  EXPECT_EQ(o.state.detail.size(), 4u);
  EXPECT_EQ(o.state.fullScale, "050000");
  // The driver's tests give calibration commands a read limit of 6000 ms, and the default
  // calibration time stays below that.
  EXPECT_LT(o.state.calibrationTime, Ms(6000));
  EXPECT_FALSE(o.faults.silent || o.faults.wrongIdentifier || o.faults.ngCalibration ||
               o.faults.shortReply || o.faults.slowReply || o.faults.lateReply ||
               o.faults.strayBytes || o.faults.garbledFullScale || o.faults.hangUp);
  EXPECT_EQ(o.state.speed, 0u);  // answers at any speed
  EXPECT_EQ(o.adapter.latency, Ms(0));
  EXPECT_TRUE(o.trace.empty());
  EXPECT_TRUE(o.link.empty());
  EXPECT_FALSE(o.replace);
  EXPECT_FALSE(o.version);
}

// Mixes the two spellings, "--name value" and "--name=value", in one list. The values differ from
// the defaults, so an option that is read but not stored fails here.
TEST(OptionsTest, EveryOptionSetsItsValue) {
  const Options o = ParseOptions({"--com",
                                  "7",
                                  "--identifier=AB12",
                                  "--detail",
                                  "X-01",
                                  "--decimal-point",
                                  "5",
                                  "--rate=A",
                                  "--full-scale",
                                  "5000",
                                  "--calibration-time",
                                  "2500",
                                  "--trace",
                                  "-",
                                  "--slow-gap",
                                  "250",
                                  "--late-delay=7000",
                                  "--stray-delay",
                                  "30",
                                  "--down-time",
                                  "900",
                                  "--speed",
                                  "57600",
                                  "--latency=16",
                                  "--replace",
                                  "--version"});
  EXPECT_EQ(o.com, 7u);
  EXPECT_EQ(o.state.identifier, "AB12");
  EXPECT_EQ(o.state.detail, "X-01");
  EXPECT_EQ(o.state.decimalPoint, '5');
  EXPECT_EQ(o.state.rate, 'A');
  // The full scale is padded with zeros on the left to six digits, the width in which D? reports
  // it: 5000 becomes 005000.
  EXPECT_EQ(o.state.fullScale, "005000");
  EXPECT_EQ(o.state.calibrationTime, Ms(2500));
  // A lone dash is a value here, although it begins like an option.
  EXPECT_EQ(o.trace, "-");
  EXPECT_EQ(o.faults.slowGap, Ms(250));
  EXPECT_EQ(o.faults.lateDelay, Ms(7000));
  EXPECT_EQ(o.faults.strayDelay, Ms(30));
  EXPECT_EQ(o.faults.downTime, Ms(900));
  EXPECT_EQ(o.state.speed, 57600u);
  EXPECT_EQ(o.adapter.latency, Ms(16));
  EXPECT_TRUE(o.replace);
  EXPECT_TRUE(o.version);
}

TEST(OptionsTest, LinkIsAPathBesideTheComEntry) {
  const Options o = ParseOptions({"--com", "31", "--link", "/tmp/prefix/dosdevices/com31"});
  EXPECT_EQ(o.com, 31u);
  EXPECT_EQ(o.link, "/tmp/prefix/dosdevices/com31");
  // The path is kept as it was given; a relative one is not made absolute.
  EXPECT_EQ(ParseOptions({"--link=relative/com5"}).link, "relative/com5");
}

// Zero stands for any speed in the state, but it is only the default: given as an argument it is
// refused, as the list of bad arguments shows.
TEST(OptionsTest, SpeedIsOneOfTheUnitsThree) {
  for (unsigned speed : {115200u, 57600u, 38400u}) {
    EXPECT_EQ(ParseOptions({"--speed", std::to_string(speed)}).state.speed, speed);
  }
}

// A list and a repeated option add up: "slow,late" followed by "hang-up" leaves three flags set,
// and the second option does not clear the first two.
TEST(OptionsTest, FaultsCombineFromListsAndRepeats) {
  const Options o = ParseOptions({"--fault", "slow,late", "--fault=hang-up"});
  EXPECT_TRUE(o.faults.slowReply);
  EXPECT_TRUE(o.faults.lateReply);
  EXPECT_TRUE(o.faults.hangUp);
  EXPECT_FALSE(o.faults.silent);

  const std::map<std::string, bool Faults::*> names = {
      {"silent", &Faults::silent},        {"wrong-id", &Faults::wrongIdentifier},
      {"ng-cal", &Faults::ngCalibration}, {"short", &Faults::shortReply},
      {"slow", &Faults::slowReply},       {"late", &Faults::lateReply},
      {"stray", &Faults::strayBytes},     {"garbled", &Faults::garbledFullScale},
      {"hang-up", &Faults::hangUp},
  };
  for (const auto& [name, member] : names) {
    // Starts with no fault set, so the flag can come from this one name and not from an earlier
    // turn of the loop.
    Faults f;
    SetFaults(f, name);
    EXPECT_TRUE(f.*member) << name;
  }
}

// Many entries sit just past a border. COM numbers fail at 0 and 256, identifiers at three and
// five characters, the full scale at seven digits, and the latency at 600001, while 600000 is used
// elsewhere as a good value. An empty item in a fault list, as in "slow,", is refused, and so is a
// value for a plain switch such as --replace.
TEST(OptionsTest, BadArgumentsAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--com", "0"},
      {"--com", "256"},
      {"--com", "-1"},
      {"--com", "x"},
      {"--com"},
      {"--identifier", "NXR"},
      {"--identifier", "NXR44"},
      {"--detail", "A B1"},
      {"--decimal-point", "6"},
      {"--rate", ":"},
      {"--rate", "B"},
      {"--rate", "10"},
      {"--full-scale", "1000000"},
      {"--full-scale", "+5000"},
      {"--calibration-time", "1.5"},
      {"--speed", "9600"},
      {"--speed", "auto"},
      {"--speed", "0"},
      {"--speed", "115200.0"},
      {"--speed", ""},
      {"--speed"},
      {"--latency", "-5"},
      {"--latency", "600001"},
      {"--latency", "16ms"},
      {"--latency="},
      {"--trace", ""},
      {"--link", ""},
      {"--link="},
      {"--link"},
      {"--fault", "slowly"},
      {"--fault", "slow,"},
      {"--fault", ","},
      {"--replace=yes"},
      {"--version=1"},
      {"--colour", "red"},
      {"extra"},
  };
  for (const auto& args : bad) {
    std::string shown;
    for (const auto& a : args) shown += a + ' ';
    // Another type of exception fails too, so a bad number must not escape as a conversion error
    // of the standard library.
    EXPECT_THROW(ParseOptions(args), UsageError) << shown;
  }
}

// Keeps the help text and the parser in step: every option and fault the help names is
// one the parser takes.
TEST(OptionsTest, HelpNamesOnlyWhatTheParserTakes) {
  const std::string help = HelpText("nxr4-sim");
  // A good value for each option; an empty text marks a switch, which is then passed alone.
  const std::map<std::string, std::string> sample = {
      {"--com", "2"},         {"--replace", ""},           {"--identifier", "NXR4"},
      {"--detail", "S100"},   {"--decimal-point", "1"},    {"--rate", "3"},
      {"--full-scale", "1"},  {"--calibration-time", "5"}, {"--trace", "-"},
      {"--fault", "silent"},  {"--slow-gap", "1"},         {"--late-delay", "1"},
      {"--stray-delay", "1"}, {"--down-time", "1"},        {"--help", ""},
      {"--reply", "F?=F:"},   {"--speed", "38400"},        {"--latency", "16"},
      {"--version", ""},      {"--link", "/tmp/com5"},
  };
  std::set<std::string> seen;
  // Finds option names anywhere in the help, in running text as well as at the start of an entry.
  const std::regex option("--[a-z-]+");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it) {
    const std::string name = it->str();
    seen.insert(name);
    // Has to stop the test here, because the at() below would throw for a name that is not in the
    // table.
    ASSERT_TRUE(sample.count(name)) << "help names " << name;
    std::vector<std::string> args = {name};
    if (!sample.at(name).empty()) args.push_back(sample.at(name));
    EXPECT_NO_THROW(ParseOptions(args)) << name;
  }
  // Each name seen is in the table by now, so equal sizes mean equal sets, and an option that the
  // help leaves out shows as a smaller count.
  EXPECT_EQ(seen.size(), sample.size()) << "an option is missing from the help";
  for (const char* fault :
       {"silent", "wrong-id", "ng-cal", "short", "slow", "late", "stray", "garbled", "hang-up"}) {
    // The line break and two blanks in front and the blank behind tie the match to a whole name at
    // the start of an entry. A mention of --slow-gap cannot pass for the fault "slow".
    EXPECT_NE(help.find("\n  " + std::string(fault) + " "), std::string::npos) << fault;
  }
}

}  // namespace
}  // namespace sim
