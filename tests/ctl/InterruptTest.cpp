// The long waits: progress on a terminal only, and Ctrl+C in the middle of one.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "CtlFixture.h"

namespace ctltest {
namespace {

using namespace std::chrono_literals;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Until the unit has received `line` (and, with reply, answered it).
bool AwaitTrace(const std::filesystem::path& trace, const std::string& line, bool reply) {
  const auto deadline = std::chrono::steady_clock::now() + simtest::kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto lines = Exchanges(trace);
    const auto it = std::find(lines.begin(), lines.end(), "tool  " + line + "\\r");
    if (it != lines.end() && (!reply || it + 1 != lines.end())) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST_F(CtlTest, ProgressIsShownOnATerminalAndClearedThere) {
  ASSERT_FALSE(StartSim({"--calibration-time", "700"}, 2).empty());
  CtlProcess terminal(Config(), {"zero", "-p", "COM2"}, true);
  const Outcome o = terminal.Finish();
  ASSERT_EQ(o.status, 0) << o.err;
  // Redrawn in place several times, then erased before the result line.
  EXPECT_GE(Count(o.out, "\rzero calibration: "), 2u) << o.out;
  EXPECT_NE(o.out.find(" s of 6.0 s\033[K"), std::string::npos) << o.out;
  const auto done = o.out.find("zero calibration done");
  ASSERT_NE(done, std::string::npos) << o.out;
  EXPECT_EQ(o.out.rfind("\r\033[K", done), done - 4) << o.out;

  // Not in JSON, not into a pipe.
  CtlProcess json(Config(), {"zero", "-p", "COM2", "--json"}, true);
  const Outcome j = json.Finish();
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(j.out.find('\r'), std::string::npos) << j.out;
  EXPECT_FALSE(JsonOf(j.out).isEmpty()) << j.out;
  const Outcome piped = Run({"zero", "-p", "COM2"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out.find("of 6.0 s"), std::string::npos) << piped.out;
}

struct Interruption {
  const char* name;
  bool json;
  bool terminal;
};

void PrintTo(const Interruption& c, std::ostream* os) {
  *os << c.name;
}

class CtrlC : public CtlTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(CtrlC, DuringTheWaitEndsWith130AndLeavesThePortFree) {
  const Interruption& c = GetParam();
  const std::string device = StartSim({"--calibration-time", "1500"}, 2);
  ASSERT_FALSE(device.empty());
  std::vector<std::string> args = {"zero", "-p", "COM2"};
  if (c.json) args.push_back("--json");
  CtlProcess run(Config(), args, c.terminal);
  ASSERT_TRUE(AwaitTrace(SimTrace(2), "CZ", false));
  std::this_thread::sleep_for(300ms);  // well inside the wait
  run.Signal(SIGINT);
  const Outcome o = run.Finish();
  EXPECT_EQ(o.status, 130) << o.out << o.err;
  if (c.json) {
    const QJsonObject json = JsonOf(o.out);
    EXPECT_EQ(json["ok"], false) << o.out;
    EXPECT_EQ(json["exit"], 130);
    EXPECT_EQ(json["error"], "interrupted by Ctrl+C");
    EXPECT_EQ(json["detail"], "S100");
  } else {
    EXPECT_NE(o.err.find("nxr4ctl: interrupted by Ctrl+C"), std::string::npos) << o.err;
  }
  if (c.terminal) {
    EXPECT_NE(o.out.find("zero calibration: "), std::string::npos) << o.out;
    EXPECT_TRUE(o.out.ends_with("\r\033[K")) << o.out;
  }

  // The exclusive flag is off again (root would not notice it when opening), and a second
  // run on the same port works once the unit has finished what it was doing.
  {
    const simtest::Fd look(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(look.Get(), 0);
    int exclusive = -1;
    ASSERT_EQ(::ioctl(look.Get(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
  }
  ASSERT_TRUE(AwaitTrace(SimTrace(2), "CZ", true));
  const Outcome again = Run({"check", "-p", "COM2"});
  EXPECT_EQ(again.status, 0) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Outputs, CtrlC,
                         ::testing::Values(Interruption{"json_into_a_pipe", true, false},
                                           Interruption{"text_on_a_terminal", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ctltest
