/*
 * Feeds command lines with hand-made times into an Engine and compares the timed actions it gives
 * back, so a calibration of a second costs no real waiting. Receive takes bytes and the time of
 * their arrival, and TakeDue hands over what is due up to a given time. Most tests go through
 * Exchange, which turns the actions of one command into a short text, and RunScript, which plays a
 * list of commands on one fresh engine. The rest call Receive, TakeDue, NextDue, Noise and Restart
 * themselves, where the exact moment or a half-sent line matters. Within one engine the order of
 * commands counts, because SON arms a single later write.
 */
#include "Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Trace.h"

namespace sim {
namespace {

// Sends one command line and runs the unit until it has nothing left to do; the next
// exchange starts a second after the last action. The result lists every action as
// "<ms after sending>:<bytes>", or "<ms>:HANGUP".
std::string Exchange(Engine& unit, const std::string& command) {
  // Shared by all engines in the process and carried on from call to call. The results show
  // differences from the sending time, so the absolute value does not matter to the expected
  // texts.
  static Ms clock{100000};  // after the times the tests pass by hand
  const Ms now = clock;
  unit.Receive(command + "\r", now);
  std::string out;
  Ms last = now;
  // The largest possible time takes everything scheduled, however far ahead, so nothing of this
  // command is left over for the next exchange.
  for (const Action& a : unit.TakeDue(Ms::max())) {
    if (!out.empty()) out += ' ';
    // Escape turns control characters into visible text, which is why the expected strings hold
    // "\\r" with two characters and not a real carriage return.
    out += std::to_string((a.at - now).count()) + ":" +
           (a.kind == Action::Kind::HangUp ? "HANGUP" : Escape(a.bytes));
    last = a.at;
  }
  // With no action at all, last is still the sending time, so a silent unit moves the clock on
  // too. A CZ sent at 100000 and answered at 101000 puts the next command at 102000.
  clock = last + Ms(1000);
  return out;
}

// An empty expected text means that the command must cause no action, not that the result is left
// unchecked.
struct Step {
  std::string command;
  std::string expected;
};

// The steps share one engine, so arming and changed settings carry over from step to step. Faults
// and adapter may be left out and then have their default values.
struct Script {
  const char* name;
  std::vector<Step> steps;
  Faults faults{};
  Adapter adapter{};
};

// A mismatch is reported without stopping, so the later steps still run; after a first failure
// they may fail merely because the state has already gone another way.
void RunScript(const Script& script) {
  Engine unit(UnitState{}, script.faults, script.adapter);
  for (const Step& step : script.steps) {
    EXPECT_EQ(Exchange(unit, step.command), step.expected)
        << script.name << ": command " << step.command;
  }
}

// An override replaces the answer and also the effect of the command: CFGA2123456 gets NG and D?
// still gives 050000. The engine adds the carriage return itself, so "F:" goes out as "F:\\r",
// while an empty override sends nothing, not even the return.
TEST(EngineTest, ReplyOverridesTakeThePlaceOfTheUnitsOwn) {
  Faults faults;
  // "CFG*" covers any command that begins with CFG. The V? text is split in two literals because a
  // hex escape takes all hex digits that follow, and "\x07B" in one piece would be a single
  // escape.
  faults.replies = {{"F?", "F:"},
                    {"DP?", ""},
                    {"CFG*", "NG"},
                    {"V?",
                     "\x07"
                     "B"}};
  RunScript({"overrides",
             {{"F?", "0:F:\\r"},
              {"DP?", ""},  // no answer at all
              {"V?", "0:\\x07B\\r"},
              {"D?", "0:050000\\r"},
              {"SON", "0:OK\\r"},
              {"CFGA2123456", "0:NG\\r"},
              {"D?", "0:050000\\r"},  // the overridden write changed nothing
              {"SON", "0:OK\\r"},
              {"CZ", "1000:OK\\r"}},  // the override used up its arm, this SON arms anew
             faults});
}

// Each script gets an engine of its own, so no arming or setting leaks into the next. A settings
// write is CFG, a rate code, a decimal point and six digits: CFGA2123456 gives FA, P2 and 123456.
// CFG9500000 has just five digits after 9 and 5, so it gets NG and uses up its arming, and the
// next write needs a new SON.
TEST(EngineTest, NormalUnitAnswersTheCommandTable) {
  const std::vector<Script> scripts = {
      {"queries",
       {{"?", "0:OK\\r"},
        {"U?", "0:NXR4\\r"},
        {"V?", "0:S100\\r"},
        {"DP?", "0:P0\\r"},
        {"F?", "0:F4\\r"},
        {"D?", "0:050000\\r"}}},
      {"settings write changes all three settings",
       {{"SON", "0:OK\\r"},
        {"CFGA2123456", "0:OK\\r"},
        {"DP?", "0:P2\\r"},
        {"F?", "0:FA\\r"},
        {"D?", "0:123456\\r"},
        {"SON", "0:OK\\r"},
        {"CFG9500000", "0:NG\\r"},
        {"SON", "0:OK\\r"},
        {"CFG05005000", "0:OK\\r"},
        {"DP?", "0:P5\\r"},
        {"F?", "0:F0\\r"},
        {"D?", "0:005000\\r"}}},
      {"calibrations take the calibration time",
       {{"SON", "0:OK\\r"},
        {"CZ", "1000:OK\\r"},
        {"SON", "0:OK\\r"},
        {"CL+050000", "1000:OK\\r"},
        {"SON", "0:OK\\r"},
        {"CL-006250", "1000:OK\\r"}}},
      {"writing commands without SON",
       {{"CZ", "0:NG\\r"}, {"CL+050000", "0:NG\\r"}, {"CFGA2050000", "0:NG\\r"}}},
      {"SON arms one writing command only",
       {{"SON", "0:OK\\r"},
        {"SON", "0:OK\\r"},
        {"CZ", "1000:OK\\r"},
        {"CZ", "0:NG\\r"},
        {"CFGA2050000", "0:NG\\r"}}},
      {"queries between SON and the writing command keep it armed",
       {{"SON", "0:OK\\r"}, {"D?", "0:050000\\r"}, {"CZ", "1000:OK\\r"}}},
      {"a malformed writing command uses up the arming",
       {{"SON", "0:OK\\r"}, {"CZX", "0:NG\\r"}, {"CZ", "0:NG\\r"}}},
      {"unknown commands",
       {{"", "0:NG\\r"},
        {"son", "0:NG\\r"},
        {"U", "0:NG\\r"},
        {"? ", "0:NG\\r"},
        {"U?U?", "0:NG\\r"},
        {"\x01", "0:NG\\r"}}},
  };
  for (const Script& s : scripts) RunScript(s);
}

// Checks form alone: each command is sent armed, so its NG cannot come from a missing SON. The
// list goes just past the borders of each field, in length and in character.
TEST(EngineTest, MalformedWritingCommandsGetNgAndChangeNothing) {
  const std::vector<std::string> malformed = {
      "CFGA205000",    // five digits
      "CFGA20500000",  // seven digits
      "CFG:2050000",   // the character after '9' is no rate code
      "CFGB2050000",   // nor is 'B'
      "CFGa2050000",   // nor a lower-case 'a'
      "CFGA6050000",   // decimal point beyond 5
      "CFGA/050000",   // the character before '0'
      "CFGA205X000",   // a letter among the digits
      "CFGA2-50000",   // a sign among the digits
      "CL050000",      // sign missing, six digits
      "CL0050000",     // sign missing, seven digits
      "CL*050000",     // not a sign
      "CL+05000",      // five digits
      "CL+0500000",    // seven digits
      "CL+05O000",     // a letter among the digits
      "CZ0",           // zero calibration takes no argument
  };
  for (const std::string& command : malformed) {
    // A new engine for each command keeps a setting changed by one bad command from being blamed
    // on the next.
    Engine unit(UnitState{}, Faults{});
    EXPECT_EQ(Exchange(unit, "SON"), "0:OK\\r");
    EXPECT_EQ(Exchange(unit, command), "0:NG\\r") << command;
    // These three are the values a default UnitState starts with, so a partly applied write, such
    // as a rate taken before the digits are refused, shows up here.
    EXPECT_EQ(unit.State().rate, '4') << command;
    EXPECT_EQ(unit.State().decimalPoint, '0') << command;
    EXPECT_EQ(unit.State().fullScale, "050000") << command;
  }
}

// The values differ from the defaults, so a reply with a fixed text or time would be noticed. A
// calibration time of 40 ms must come back as "40:OK\\r".
TEST(EngineTest, StateAndTimesComeFromTheSettings) {
  UnitState state;
  state.identifier = "NXR9";
  state.detail = "V2.1";
  state.decimalPoint = '3';
  state.rate = 'A';
  state.fullScale = "000123";
  state.calibrationTime = Ms(40);
  Engine unit(state, Faults{});
  EXPECT_EQ(Exchange(unit, "U?"), "0:NXR9\\r");
  EXPECT_EQ(Exchange(unit, "V?"), "0:V2.1\\r");
  EXPECT_EQ(Exchange(unit, "DP?"), "0:P3\\r");
  EXPECT_EQ(Exchange(unit, "F?"), "0:FA\\r");
  EXPECT_EQ(Exchange(unit, "D?"), "0:000123\\r");
  EXPECT_EQ(Exchange(unit, "SON"), "0:OK\\r");
  EXPECT_EQ(Exchange(unit, "CZ"), "40:OK\\r");
}

// Takes a pointer to a member, so a test can name the one fault it wants inside an expression.
// Combinations start from this result and set a further flag or delay.
Faults With(bool Faults::*fault) {
  Faults f;
  f.*fault = true;
  return f;
}

// Checks each fault alone and then in pairs. Late moves the whole reply by 300 ms and slow puts
// 150 ms between bytes, so both together give 300, 450 and 600. Hang-up cuts a reply to half, NXR4
// to NX and 050000 to 050, but with short one byte is left before the line drops. Silent wins over
// slow.
TEST(EngineTest, FaultModesShapeTheReplies) {
  Faults slowAndLate = With(&Faults::slowReply);
  slowAndLate.lateReply = true;
  Faults shortAndHangUp = With(&Faults::shortReply);
  shortAndHangUp.hangUp = true;
  Faults silentAndSlow = With(&Faults::silent);
  silentAndSlow.slowReply = true;
  Faults strayLater = With(&Faults::strayBytes);
  strayLater.strayDelay = Ms(50);
  Faults slowGap = With(&Faults::slowReply);
  slowGap.slowGap = Ms(20);
  Faults lateDelay = With(&Faults::lateReply);
  lateDelay.lateDelay = Ms(7000);

  // The NG fault still takes the calibration time, 1000 ms, and leaves the settings write alone.
  // In the garbled script just D? changes, so a fault meant for one reply must not touch the
  // others.
  const std::vector<Script> scripts = {
      {"silent", {{"?", ""}, {"U?", ""}, {"SON", ""}, {"CZ", ""}}, With(&Faults::silent)},
      {"wrong identifier",
       {{"U?", "0:NXR5\\r"}, {"?", "0:OK\\r"}, {"V?", "0:S100\\r"}},
       With(&Faults::wrongIdentifier)},
      {"NG to calibrations",
       {{"SON", "0:OK\\r"},
        {"CZ", "1000:NG\\r"},
        {"SON", "0:OK\\r"},
        {"CL+050000", "1000:NG\\r"},
        {"SON", "0:OK\\r"},
        {"CFGA2050000", "0:OK\\r"}},
       With(&Faults::ngCalibration)},
      {"short reply",
       {{"?", "0:O"}, {"U?", "0:N"}, {"D?", "0:0"}, {"SON", "0:O"}, {"CZ", "1000:O"}},
       With(&Faults::shortReply)},
      {"slow reply",
       {{"?", "0:O 150:K 300:\\r"}, {"U?", "0:N 150:X 300:R 450:4 600:\\r"}},
       With(&Faults::slowReply)},
      {"slow reply, settable gap", {{"DP?", "0:P 20:0 40:\\r"}}, slowGap},
      {"late reply",
       {{"?", "300:OK\\r"}, {"SON", "300:OK\\r"}, {"CZ", "1300:OK\\r"}},
       With(&Faults::lateReply)},
      {"late reply, settable delay", {{"?", "7000:OK\\r"}}, lateDelay},
      {"stray bytes",
       {{"?", "0:OK\\r 0:#\\r"}, {"D?", "0:050000\\r 0:#\\r"}},
       With(&Faults::strayBytes)},
      {"stray bytes, settable delay", {{"?", "0:OK\\r 50:#\\r"}}, strayLater},
      {"garbled full scale",
       {{"D?", "0:05X0X0\\r"}, {"?", "0:OK\\r"}, {"DP?", "0:P0\\r"}},
       With(&Faults::garbledFullScale)},
      {"hang-up in the middle of the reply",
       {{"?", "0:O 0:HANGUP"}, {"U?", "0:NX 0:HANGUP"}, {"D?", "0:050 0:HANGUP"}},
       With(&Faults::hangUp)},
      {"slow and late", {{"?", "300:O 450:K 600:\\r"}}, slowAndLate},
      {"short and hang-up", {{"U?", "0:N 0:HANGUP"}}, shortAndHangUp},
      {"silent overrides the rest", {{"?", ""}}, silentAndSlow},
  };
  for (const Script& s : scripts) RunScript(s);
}

// The latency is added once to a reply, not to each of its bytes: with a gap of 20 ms the bytes
// come at 40, 60 and 80. It comes on top of other delays, so a late reply is due at 300 + 40 =
// 340.
TEST(EngineTest, AdapterLatencyHoldsEveryReplyOnTheWayToTheTool) {
  const Adapter adapter{Ms(40)};
  Faults slowGap = With(&Faults::slowReply);
  slowGap.slowGap = Ms(20);
  const std::vector<Script> scripts = {
      {"queries", {{"?", "40:OK\\r"}, {"U?", "40:NXR4\\r"}}, {}, adapter},
      {"calibrations keep their own time on top",
       {{"SON", "40:OK\\r"}, {"CZ", "1040:OK\\r"}, {"CZ", "40:NG\\r"}},
       {},
       adapter},
      {"late", {{"?", "340:OK\\r"}}, With(&Faults::lateReply), adapter},
      {"slow", {{"?", "40:O 60:K 80:\\r"}}, slowGap, adapter},
      {"stray", {{"?", "40:OK\\r 40:#\\r"}}, With(&Faults::strayBytes), adapter},
      {"hang-up once the half reply is through",
       {{"U?", "40:NX 40:HANGUP"}},
       With(&Faults::hangUp),
       adapter},
      {"silent stays silent", {{"?", ""}}, With(&Faults::silent), adapter},
  };
  for (const Script& s : scripts) RunScript(s);

  // The adapter does not keep the unit busy: commands behind a calibration wait for it
  // alone, and each reply once for the latency.
  Engine unit(UnitState{}, Faults{}, adapter);
  // All three commands arrive at 0. SON is due at 0 + 40, CZ at 1000 + 40, and the query behind it
  // starts when the calibration ends at 1000, so it is due at 1040 too, not at 1080.
  unit.Receive("SON\rCZ\r?\r", Ms(0));
  std::vector<long> at;
  for (const Action& a : unit.TakeDue(Ms::max())) at.push_back(a.at.count());
  EXPECT_EQ(at, (std::vector<long>{40, 1040, 1040}));
}

TEST(EngineTest, NoiseLosesAHalfReceivedLineAndWithholdsStrayBytes) {
  Faults faults = With(&Faults::strayBytes);
  faults.strayDelay = Ms(50);
  Engine unit(UnitState{}, faults);
  unit.Receive("SON\r", Ms(0));
  ASSERT_EQ(unit.TakeDue(Ms(0)).size(), 1u);  // OK; #\r waits for 50 ms
  unit.Noise();                               // bytes at another speed
  EXPECT_TRUE(unit.TakeDue(Ms(100)).empty()) << "the tool has moved on: no stray bytes";
  // Noise must drop this "U"; otherwise the rest would complete it to U? and the answer would be
  // the identifier instead of OK.
  unit.Receive("U", Ms(110));
  unit.Noise();
  EXPECT_EQ(unit.Receive("?\r", Ms(200)), std::vector<std::string>{"?"});
  EXPECT_EQ(unit.TakeDue(Ms(200)).at(0).bytes, "OK\r");

  // A reply already under way still goes out, and the arming from before stays.
  unit.Receive("CZ\r", Ms(300));
  unit.Noise();
  const auto due = unit.TakeDue(Ms::max());
  ASSERT_FALSE(due.empty());
  EXPECT_EQ(due[0].bytes, "OK\r");
  // 300 plus the calibration time of 1000. The arming is the SON sent at 0; it has outlived two
  // calls of Noise and a query.
  EXPECT_EQ(due[0].at, Ms(1300));
}

// The limit of TakeDue is inclusive: at 1199 nothing comes, at 1200 the reply does. Taking an
// action removes it, so NextDue is empty afterwards.
TEST(EngineTest, RepliesAreDueAtTheirTimeAndNotBefore) {
  Engine unit(UnitState{}, Faults{});
  unit.Receive("SON\r", Ms(100));
  ASSERT_EQ(unit.TakeDue(Ms(100)).size(), 1u);
  unit.Receive("CZ\r", Ms(200));
  ASSERT_EQ(unit.NextDue(), Ms(1200));
  EXPECT_TRUE(unit.TakeDue(Ms(1199)).empty());
  const auto due = unit.TakeDue(Ms(1200));
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].bytes, "OK\r");
  EXPECT_FALSE(unit.NextDue().has_value());
}

// Three replies share the time 1000, so the times cannot tell their order. The comparison of whole
// lists checks that they leave in the order the commands came.
TEST(EngineTest, CommandsQueuedBehindACalibrationAreAnsweredInOrder) {
  Engine unit(UnitState{}, Faults{});
  unit.Receive("SON\rCZ\r?\rU?\r", Ms(0));
  std::vector<std::pair<long, std::string>> got;
  for (const Action& a : unit.TakeDue(Ms::max())) got.emplace_back(a.at.count(), a.bytes);
  const std::vector<std::pair<long, std::string>> expected = {
      {0, "OK\r"}, {1000, "OK\r"}, {1000, "OK\r"}, {1000, "NXR4\r"}};
  EXPECT_EQ(got, expected);
}

TEST(EngineTest, LinesMayArriveInPiecesWithLineFeedsAndOverlong) {
  Engine unit(UnitState{}, Faults{});
  // Receive returns the lines completed by this call, so a piece without a carriage return gives
  // none and schedules nothing.
  EXPECT_TRUE(unit.Receive("U", Ms(0)).empty());
  EXPECT_TRUE(unit.TakeDue(Ms::max()).empty());
  // The carriage return ends the line and the line feed after it makes no second, empty one, which
  // would have been answered with NG.
  EXPECT_EQ(unit.Receive("?\r\n", Ms(5)), std::vector<std::string>{"U?"});
  EXPECT_EQ(unit.TakeDue(Ms::max()).at(0).bytes, "NXR4\r");

  // A line longer than any command is refused, and the next one is read afresh.
  EXPECT_EQ(Exchange(unit, std::string(200, '?')), "0:NG\\r");
  EXPECT_EQ(Exchange(unit, "?"), "0:OK\\r");
}

TEST(EngineTest, StrayBytesAreNotSentOnceTheNextCommandHasStarted) {
  Faults faults = With(&Faults::strayBytes);
  faults.strayDelay = Ms(50);
  Engine unit(UnitState{}, faults);
  unit.Receive("?\r", Ms(0));
  EXPECT_EQ(unit.TakeDue(Ms(0)).at(0).bytes, "OK\r");
  unit.Receive("U", Ms(10));  // the tool's next command is under way
  // The stray bytes were due at 50, and the "U" at 10 cancelled them, so asking at 60 finds
  // nothing.
  EXPECT_TRUE(unit.TakeDue(Ms(60)).empty());
  unit.Receive("?\r", Ms(70));
  const auto due = unit.TakeDue(Ms::max());
  // Two actions and not three: the first stray bytes are dropped for good, not put off. The pair
  // here belongs to U?, completed at 70, with its own stray bytes at 70 + 50 = 120.
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].bytes, "NXR4\r");
  EXPECT_EQ(due[1].bytes, "#\r");
  EXPECT_EQ(due[1].at, Ms(120));
}

TEST(EngineTest, RestartAfterHangUpForgetsTheLineButKeepsTheSettings) {
  Engine unit(UnitState{}, Faults{});
  EXPECT_EQ(Exchange(unit, "SON"), "0:OK\\r");
  EXPECT_EQ(Exchange(unit, "CFG11098765"), "0:OK\\r");
  EXPECT_EQ(Exchange(unit, "SON"), "0:OK\\r");
  unit.Receive("CZ\r", Ms(0));  // calibration under way
  unit.Receive("U", Ms(1));     // half a command
  // Must drop the calibration reply due at 1000 and the half line: a kept "U" would turn the next
  // "?" into U?. The full scale 098765 written before has to survive.
  unit.Restart();
  EXPECT_FALSE(unit.NextDue().has_value());
  EXPECT_EQ(Exchange(unit, "?"), "0:OK\\r");
  EXPECT_EQ(Exchange(unit, "CZ"), "0:NG\\r");  // no longer armed
  EXPECT_EQ(Exchange(unit, "D?"), "0:098765\\r");
}

}  // namespace
}  // namespace sim
