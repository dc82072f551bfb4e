// The long waits: progress on a terminal only, and Ctrl+C in the middle of one.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
  EXPECT_FALSE(JsonOf(j.out).empty()) << j.out;
  const Outcome piped = Run({"zero", "-p", "COM2"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out.find("of 6.0 s"), std::string::npos) << piped.out;
}

struct Interruption {
  const char* name;
  bool json;
  bool terminal;
  int signal;
  const char* says;
};

void PrintTo(const Interruption& c, std::ostream* os) {
  *os << c.name;
}

class CtrlC : public CtlTest, public ::testing::WithParamInterface<Interruption> {};

TEST_P(CtrlC, DuringTheWaitEndsWith128PlusTheSignalAndLeavesThePortFree) {
  const Interruption& c = GetParam();
  const std::string device = StartSim({"--calibration-time", "1500"}, 2);
  ASSERT_FALSE(device.empty());
  std::vector<std::string> args = {"zero", "-p", "COM2"};
  if (c.json) args.push_back("--json");
  CtlProcess run(Config(), args, c.terminal);
  ASSERT_TRUE(AwaitTrace(SimTrace(2), "CZ", false));
  std::this_thread::sleep_for(300ms);  // well inside the wait
  run.Signal(c.signal);
  const Outcome o = run.Finish();
  EXPECT_EQ(o.status, 128 + c.signal) << o.out << o.err;
  if (c.json) {
    Json json = JsonOf(o.out);
    EXPECT_EQ(json["ok"], false) << o.out;
    EXPECT_EQ(json["exit"], 128 + c.signal);
    EXPECT_EQ(json["error"], c.says);
    EXPECT_EQ(json["detail"], "S100");
  } else {
    EXPECT_NE(o.err.find(std::string("nxr4ctl: ") + c.says), std::string::npos) << o.err;
  }
  if (c.terminal) {
    EXPECT_NE(o.out.find("zero calibration: "), std::string::npos) << o.out;
    EXPECT_TRUE(o.out.ends_with("\r\033[K")) << o.out;
  }

  // The calibration may have reached the unit: the run is in the record, as an error.
  std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["operation"], "zero");
  EXPECT_EQ(records[0]["result"], "error");
  EXPECT_EQ(records[0]["message"], c.says);
  ASSERT_TRUE(At(records[0], "commands").is_array());
  EXPECT_EQ(records[0]["commands"].back(), "CZ");

  // A second run on the same port works once the unit has finished what it was doing.
  ASSERT_TRUE(AwaitTrace(SimTrace(2), "CZ", true));
  const Outcome again = Run({"check", "-p", "COM2"});
  EXPECT_EQ(again.status, 0) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Outputs, CtrlC,
                         ::testing::Values(Interruption{"json_into_a_pipe", true, false, SIGINT,
                                                        "interrupted by Ctrl+C"},
                                           Interruption{"text_on_a_terminal", false, true, SIGINT,
                                                        "interrupted by Ctrl+C"},
                                           Interruption{"terminated", true, false, SIGTERM,
                                                        "interrupted by SIGTERM"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A unit of the test's own on a pseudo-terminal whose far side the test keeps: the
// simulator forgets the exclusive flag on the last close as a real port does, this one
// keeps it as a pseudo-terminal does, so only nxr4ctl itself can have cleared it.
class KeptLine {
 public:
  KeptLine() {
    int slave = -1;
    char name[64] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&master_, &slave, name, &raw, nullptr) != 0) return;
    ::close(slave);
    device_ = name;
    answer_ = std::jthread([this](std::stop_token stop) { Answer(stop); });
  }
  ~KeptLine() {
    answer_.request_stop();
    if (answer_.joinable()) answer_.join();
    ::close(master_);
  }
  const std::string& Device() const { return device_; }
  bool HeardCz() const { return heardCz_; }

 private:
  // Every command of the connection check and SON; CZ never.
  void Answer(std::stop_token stop) {
    std::string line;
    while (!stop.stop_requested()) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char c = 0;
      if (::read(master_, &c, 1) != 1) {
        std::this_thread::sleep_for(5ms);  // no far side open just now
        continue;
      }
      if (c != '\r') {
        line += c;
        continue;
      }
      const std::string reply = line == "U?" ? "NXR4\r" : line == "V?" ? "K001\r" : "OK\r";
      if (line == "CZ") heardCz_ = true;
      if (line != "CZ") (void)!::write(master_, reply.data(), reply.size());
      line.clear();
    }
  }

  int master_ = -1;
  std::string device_;
  std::atomic<bool> heardCz_{false};
  std::jthread answer_;
};

TEST_F(CtlTest, CtrlCClearsTheExclusiveFlagThatAPseudoTerminalWouldKeep) {
  KeptLine line;
  ASSERT_FALSE(line.Device().empty());
  CtlProcess run(Config(), {"zero", "-p", line.Device()});
  const auto deadline = std::chrono::steady_clock::now() + simtest::kPatience;
  while (!line.HeardCz() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(line.HeardCz());
  run.Signal(SIGINT);
  EXPECT_EQ(run.Finish().status, 130);

  const simtest::Fd look(::open(line.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(look.Get(), 0);
  int exclusive = -1;
  ASSERT_EQ(::ioctl(look.Get(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "root opens it anyway; anybody else would get EBUSY";
}

}  // namespace
}  // namespace ctltest
