// The child-process helper every process test stands on: where the streams go, the
// environment, the deadline and what a killed or signalled child reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Child.h"
#include "SimProcess.h"
#include "TestName.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Options Shell(const std::string& script) {
  Options o;
  o.argv = {"sh", "-c", script};
  return o;
}

struct StreamCase {
  const char* name;
  Stream out;
  Stream err;
  std::string wantOut;  // what Finish gives as standard output
  std::string wantErr;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.name;
}

class Streams : public ::testing::TestWithParam<StreamCase> {
 protected:
  simtest::ScratchConfig scratch_{simtest::TestName()};
};

// The child says on each stream whether it is a terminal.
TEST_P(Streams, GoWhereTheyAreSent) {
  const StreamCase& c = GetParam();
  Options o = Shell(
      "if [ -t 1 ]; then echo out-tty; else echo out; fi; "
      "if [ -t 2 ]; then echo err-tty >&2; else echo err >&2; fi");
  o.out = c.out;
  o.err = c.err;
  o.outFile = scratch_.Path() / "out";
  o.errFile = scratch_.Path() / "err";
  const Outcome done = testsupport::Run(std::move(o), 10s);
  EXPECT_EQ(done.status, 0) << Show(done);
  EXPECT_FALSE(done.killed);
  EXPECT_EQ(done.out, c.wantOut) << Show(done);
  EXPECT_EQ(done.err, c.wantErr) << Show(done);
}

INSTANTIATE_TEST_SUITE_P(
    Child, Streams,
    ::testing::Values(StreamCase{"pipes", Stream::kPipe, Stream::kPipe, "out\n", "err\n"},
                      StreamCase{"merged", Stream::kPipe, Stream::kMerged, "out\nerr\n", ""},
                      // A raw terminal: no "\r" added to the line ends.
                      StreamCase{"terminal", Stream::kTerminal, Stream::kPipe, "out-tty\n",
                                 "err\n"},
                      StreamCase{"files", Stream::kFile, Stream::kFile, "out\n", "err\n"},
                      StreamCase{"null", Stream::kNull, Stream::kPipe, "", "err\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Child, SetsAndRemovesVariablesOverTheTestsOwn) {
  ASSERT_EQ(::setenv("NXR4_CHILD_GONE", "still here", 1), 0);
  ASSERT_EQ(::setenv("NXR4_CHILD_KEPT", "kept", 1), 0);
  Options o =
      Shell(R"(echo "${NXR4_CHILD_SET-unset} ${NXR4_CHILD_GONE-unset} ${NXR4_CHILD_KEPT}")");
  o.env = {{"NXR4_CHILD_SET", "a value with spaces"}, {"NXR4_CHILD_GONE", std::nullopt}};
  const Outcome done = testsupport::Run(std::move(o), 10s);
  ::unsetenv("NXR4_CHILD_GONE");
  ::unsetenv("NXR4_CHILD_KEPT");
  EXPECT_EQ(done.out, "a value with spaces unset kept\n") << Show(done);
}

TEST(Child, ReadsStandardInputFromAFileAndKeepsTheDescriptorsAsked) {
  simtest::ScratchConfig scratch(simtest::TestName());
  const fs::path in = scratch.Path() / "in";
  std::ofstream(in) << "from the file\n";
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  Options o = Shell("cat; echo kept >&" + std::to_string(fds[1]));
  o.in = Stream::kFile;
  o.inFile = in;
  o.keepFds = {fds[1]};
  const Outcome done = testsupport::Run(std::move(o), 10s);
  ::close(fds[1]);
  char said[16] = {};
  const ssize_t n = ::read(fds[0], said, sizeof said - 1);
  ::close(fds[0]);
  EXPECT_EQ(done.out, "from the file\n") << Show(done);
  EXPECT_EQ(std::string(said, n > 0 ? static_cast<std::size_t>(n) : 0), "kept\n");
}

// What a run reports: its status, a signal's 128 + n, the missing program's 127, its own
// peak memory from wait4, and how long it took.
TEST(Child, TellsHowItEnded) {
  const struct {
    const char* name;
    Lines argv;
    int status;
    bool signalled;
  } cases[] = {
      {"exit 3", {"sh", "-c", "exit 3"}, 3, false},
      {"killed by SIGTERM", {"sh", "-c", "kill -TERM $$"}, 128 + SIGTERM, true},
      {"no such program", {"/nonexistent/nxr4-no-program"}, 127, false},
      {"found in PATH", {"true"}, 0, false},
  };
  for (const auto& c : cases) {
    Options o;
    o.argv = c.argv;
    Child child(std::move(o));
    const Outcome done = child.Finish(10s);
    EXPECT_EQ(done.status, c.status) << c.name << "\n" << Show(done);
    EXPECT_EQ(child.Signalled(), c.signalled) << c.name;
    EXPECT_FALSE(done.killed) << c.name;
    EXPECT_GT(done.usage.ru_maxrss, 0) << c.name;
    EXPECT_LT(done.elapsed, 5s) << c.name;
  }
}

// Past its deadline the child is killed and says so; with a group of its own, what it
// started goes too, so the pipe it held closes.
TEST(Child, AtItsDeadlineIsKilledWithItsGroup) {
  for (const bool group : {false, true}) {
    Options o = Shell("sleep 30 & echo $!; wait");
    o.ownGroup = group;
    Child child(std::move(o));
    const auto start = std::chrono::steady_clock::now();
    const Outcome done = child.Finish(300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << group;
    EXPECT_TRUE(done.killed) << group;
    EXPECT_EQ(done.status, -1) << group;
    const pid_t sleeper = std::atoi(done.out.c_str());
    ASSERT_GT(sleeper, 0) << Show(done);
    // Without a group the sleeper outlives its shell; reparented, it is not ours to reap.
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
      std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
      std::string text;
      std::getline(stat, text);
      gone = text.empty() || text.find(") Z ") != std::string::npos;
      if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(gone, group) << "sleep " << sleeper;
    if (!group) ::kill(sleeper, SIGKILL);
  }
}

TEST(Child, WaitGivesNothingWhileItRunsAndEndStopsIt) {
  Options o;
  o.argv = {"sleep", "30"};
  Child child(std::move(o));
  EXPECT_FALSE(child.Wait(50ms).has_value());
  EXPECT_TRUE(child.Running());
  child.End(2s);
  EXPECT_FALSE(child.Running());
  EXPECT_TRUE(child.Signalled());
  EXPECT_EQ(child.Wait(0ms), 128 + SIGTERM);
}

// A fork of the test program: what its body returned, a signal's 128 + n, and -1 with it
// killed at the deadline, the caller's loop served meanwhile.
TEST(Child, InForkGivesWhatTheBodyReturned) {
  EXPECT_EQ(InFork([] { return 7; }, 5s), 7);
  EXPECT_EQ(InFork(
                [] {
                  ::raise(SIGKILL);
                  return 0;
                },
                5s),
            128 + SIGKILL);
  int served = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(InFork(
                [] {
                  ::pause();
                  return 0;
                },
                200ms,
                [&] {
                  ++served;
                  std::this_thread::sleep_for(5ms);
                }),
            -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_GT(served, 0);
}

}  // namespace
}  // namespace testsupport
