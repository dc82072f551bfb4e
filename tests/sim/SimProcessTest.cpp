// Runs the real nxr4-sim on a pseudo-terminal and talks to it the way the tool does:
// open the linked COM<n> with O_NOCTTY, flock and TIOCEXCL, raw mode, purge, write, read
// with a silence limit.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SimProcess.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using simtest::Fd;
using simtest::kPatience;
using simtest::SimProcess;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The port as the tool holds it.
class Port {
 public:
  // Opens without blocking, then locks, claims and configures the line. Each system call runs only
  // if the ones before it succeeded, so after a failure errno still names the first cause, which
  // the tests print.
  explicit Port(const fs::path& device, bool exclusive = true, speed_t speed = B115200)
      : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (fd_.Get() < 0) return;
    // LOCK_NB makes a port that is already held fail at once instead of waiting. The lock belongs
    // to this open of the device, so a second Port on the same device fails too, even within this
    // process.
    ok_ = ::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0;
    // After TIOCEXCL the kernel refuses further opens by ordinary users. A caller that only wants
    // to look at the flag passes false, or it would set what it is about to measure.
    if (exclusive) ok_ = ok_ && ::ioctl(fd_.Get(), TIOCEXCL) == 0;
    termios t{};
    ok_ = ok_ && ::tcgetattr(fd_.Get(), &t) == 0;
    ::cfmakeraw(&t);
    ::cfsetspeed(&t, speed);
    ok_ = ok_ && ::tcsetattr(fd_.Get(), TCSANOW, &t) == 0;
  }
  bool Ok() const { return ok_; }

  // Starts from the settings in force and replaces only the speed, so raw mode, the lock and the
  // exclusive flag stay as the constructor left them.
  bool SetSpeed(speed_t speed) {
    termios t{};
    if (::tcgetattr(fd_.Get(), &t) != 0) return false;
    ::cfsetspeed(&t, speed);
    return ::tcsetattr(fd_.Get(), TCSANOW, &t) == 0;
  }
  int Get() const { return fd_.Get(); }

  // The purge drops late bytes of an earlier reply, so the next Read begins with the answer to
  // this command. A short write counts as a failure: "U?" must go out as exactly 3 bytes, carriage
  // return included.
  bool Send(const std::string& command) {
    ::tcflush(fd_.Get(), TCIOFLUSH);
    const std::string line = command + "\r";
    return ::write(fd_.Get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }

  // Up to count bytes; stops early after `silence` without a byte or on a line error.
  std::string Read(std::size_t count, std::chrono::milliseconds silence = kPatience) {
    std::string got;
    while (got.size() < count) {
      pollfd p{fd_.Get(), POLLIN, 0};
      // The limit starts again with each pass, so it bounds the gap between bytes and not the
      // whole reply. A timeout and a poll error both end the read with what has arrived so far.
      if (::poll(&p, 1, static_cast<int>(silence.count())) <= 0) break;
      char c[64];
      // Asks for no more than is still missing: with 2 of 5 bytes in hand it requests 3. Surplus
      // bytes stay queued until the next read or purge.
      const ssize_t n = ::read(fd_.Get(), c, std::min(sizeof c, count - got.size()));
      // The other end has closed or the line has failed. The flag lets a test tell this from plain
      // silence, since both return a short string; bytes from earlier passes are kept.
      if (n == 0 || (n < 0 && errno != EAGAIN) || (p.revents & POLLHUP)) {
        hungUp_ = true;
        break;
      }
      // Only EAGAIN gets here: poll woke up but there was nothing to take, so it waits again with
      // a full limit.
      if (n < 0) continue;
      got.append(c, static_cast<std::size_t>(n));
    }
    return got;
  }

  // replyLength leaves out the closing carriage return: "U?" with 4 reads the 5 bytes of "NXR4\r".
  // A reply shorter than announced waits out the whole silence limit unless the line hangs up.
  std::string Ask(const std::string& command, std::size_t replyLength) {
    if (!Send(command)) return "<send failed>";
    return Read(replyLength + 1);
  }

  bool HungUp() const { return hungUp_; }

 private:
  Fd fd_;
  bool ok_ = false;
  bool hungUp_ = false;
};

// Gives each test its own configuration folder, named by process id and test name so that parallel
// runs do not meet. The same folder goes to SimProcess and into Entry, which is how a test finds
// the link its unit has made.
class SimProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = fs::temp_directory_path() /
              ("nxr4-sim-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run leaves its folder behind and process ids are reused, so the folder is emptied
    // before the test as well as after it.
    fs::remove_all(config_);
    fs::create_directories(config_);
  }
  void TearDown() override { fs::remove_all(config_); }
  // Entry(4) is nxr4cal/ports/COM4 below the test's folder. It only builds the path; the link may
  // or may not exist.
  fs::path Entry(int com) const {
    return config_ / "nxr4cal" / "ports" / ("COM" + std::to_string(com));
  }

  fs::path config_;
};

// The rows run in order against one unit and depend on each other. CZ is refused until SON has
// been sent, and one SON covers one calibration: the first CL-010000 passes, the second gets NG.
// CFGA3012345 shows up in three later answers: A in "FA", 3 in "P3" and 012345 as the value of D?.
TEST_F(SimProcessTest, AnswersTheCommandTableThroughTheLinkedDevice) {
  const fs::path trace = config_ / "trace.txt";
  SimProcess sim(config_, {"--com", "4", "--detail", "T123", "--calibration-time", "50", "--trace",
                           trace.string()});
  const std::string device = sim.WaitReady();
  ASSERT_FALSE(device.empty());
  ASSERT_TRUE(fs::is_symlink(Entry(4)));
  EXPECT_EQ(fs::read_symlink(Entry(4)), device);

  Port port(Entry(4));
  ASSERT_TRUE(port.Ok()) << std::strerror(errno);
  const struct {
    const char* command;
    std::size_t length;
    const char* reply;
  } table[] = {
      {"?", 2, "OK\r"},         {"U?", 4, "NXR4\r"},      {"V?", 4, "T123\r"},
      {"DP?", 2, "P0\r"},       {"F?", 2, "F4\r"},        {"D?", 6, "050000\r"},
      {"CZ", 2, "NG\r"},        {"SON", 2, "OK\r"},       {"CFGA3012345", 2, "OK\r"},
      {"DP?", 2, "P3\r"},       {"F?", 2, "FA\r"},        {"D?", 6, "012345\r"},
      {"SON", 2, "OK\r"},       {"CZ", 2, "OK\r"},        {"SON", 2, "OK\r"},
      {"CL-010000", 2, "OK\r"}, {"CL-010000", 2, "NG\r"}, {"HELLO", 2, "NG\r"},
  };
  for (const auto& row : table)
    EXPECT_EQ(port.Ask(row.command, row.length), row.reply) << row.command;

  // The unit is stopped before its trace is read, so the file is no longer being written when the
  // searches run.
  EXPECT_EQ(sim.Stop(), 0);
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  // The trace spells the carriage return as a backslash and an r, then ends the line; hence the
  // doubled backslash here.
  EXPECT_NE(text.str().find("tool  CFGA3012345\\r\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("unit  012345\\r\n"), std::string::npos) << text.str();
}

// A trace that cannot be written is said once; the unit answers as before.
TEST_F(SimProcessTest, AnUnwritableTraceIsSaidOnceAndTheUnitGoesOn) {
  // /dev/full can be opened like a file but fails every write with "No space left on device", so
  // the error comes up while the unit is already running.
  SimProcess sim(config_, {"--com", "4", "--trace", "/dev/full"});
  const std::string device = sim.WaitReady();
  ASSERT_FALSE(device.empty());
  Port port(Entry(4));
  ASSERT_TRUE(port.Ok()) << std::strerror(errno);
  // Six exchanges give the unit several chances to repeat the message, which the search for a
  // second copy below would catch.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(port.Ask("?", 2), "OK\r");
    EXPECT_EQ(port.Ask("U?", 4), "NXR4\r");
  }
  EXPECT_EQ(sim.Stop(), 0);
  std::string output;
  // The process has ended, so its remaining output can be drained; an empty string ends the loop.
  for (std::string line = sim.ReadLine(); !line.empty(); line = sim.ReadLine()) output += line;
  const std::string says =
      "nxr4-sim: cannot write the trace file /dev/full: No space left on device; nothing more "
      "is traced";
  const std::size_t first = output.find(says);
  EXPECT_NE(first, std::string::npos) << output;
  // Searching from one past the first hit finds only a further copy. If there was no first hit,
  // npos + 1 wraps to 0 and the whole text is searched again, which does no harm.
  EXPECT_EQ(output.find(says, first + 1), std::string::npos) << output;
}

// A file that is missing or empty gives an empty string, so a failed search prints nothing after
// it.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A rate not listed here becomes B115200, so a new rate in the table below needs its own case.
speed_t SpeedCode(unsigned bitsPerSecond) {
  switch (bitsPerSecond) {
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    default:
      return B115200;
  }
}

// The speed is read for each command on the port as it is, so one open port tries them
// all in turn, the way a tool looks for a unit's speed, and comes back to a wrong one.
TEST_F(SimProcessTest, AnswersOnlyAtItsOwnSpeed) {
  const struct {
    unsigned unitSpeed;  // 0: no --speed
    std::vector<unsigned> portSpeeds;
  } table[] = {
      {38400, {115200, 57600, 38400, 57600, 38400}},
      {57600, {38400, 57600, 115200}},
      {115200, {115200, 38400, 115200}},
      {0, {38400, 57600, 115200}},
  };
  // All rows use the same trace path, and the last row expects no "ignored" in it although earlier
  // rows cause such lines. The test therefore relies on each start of the unit beginning the trace
  // anew.
  const fs::path trace = config_ / "trace.txt";
  for (const auto& row : table) {
    const std::string unit = std::to_string(row.unitSpeed);
    std::vector<std::string> args = {"--com", "3", "--trace", trace.string()};
    // Without --speed the unit answers at any port speed, which the row with 0 checks.
    if (row.unitSpeed != 0) args.insert(args.end(), {"--speed", unit});
    SimProcess sim(config_, args);
    ASSERT_FALSE(sim.WaitReady().empty()) << unit;
    Port port(Entry(3), true, SpeedCode(row.portSpeeds.front()));
    ASSERT_TRUE(port.Ok()) << unit;
    std::vector<std::string> notes;
    for (unsigned speed : row.portSpeeds) {
      ASSERT_TRUE(port.SetSpeed(SpeedCode(speed)));
      const bool answered = row.unitSpeed == 0 || speed == row.unitSpeed;
      // Sent apart from the read so that a failed write cannot pass for the expected silence, and
      // so that the read can have its own limit.
      ASSERT_TRUE(port.Send("?"));
      // Silence is what is waited for here; a short limit keeps the test quick.
      EXPECT_EQ(port.Read(3, answered ? kPatience : 300ms), answered ? "OK\r" : "")
          << "unit at " << unit << ", port at " << speed;
      if (!answered) {
        // For the first row this gives "at 115200 baud, unit speaks 38400: ignored ?\r". A speed
        // tried twice adds the same note twice, and one line in the trace satisfies both.
        notes.push_back("at " + std::to_string(speed) + " baud, unit speaks " + unit +
                        ": ignored ?\\r\n");
      }
    }
    EXPECT_EQ(sim.Stop(), 0);
    const std::string text = ReadFile(trace);
    for (const std::string& note : notes) EXPECT_NE(text.find(note), std::string::npos) << text;
    if (notes.empty()) {
      EXPECT_EQ(text.find("ignored"), std::string::npos) << text;
    }
  }
}

TEST_F(SimProcessTest, LatencyHoldsEachReplyBeforeTheToolGetsIt) {
  SimProcess sim(config_, {"--com", "8", "--latency", "300", "--calibration-time", "200"});
  ASSERT_FALSE(sim.WaitReady().empty());
  Port port(Entry(8));
  ASSERT_TRUE(port.Ok());
  const struct {
    const char* command;
    std::size_t length;
    const char* reply;
    std::chrono::milliseconds atLeast;
  } table[] = {
      {"?", 2, "OK\r", 300ms},
      {"U?", 4, "NXR4\r", 300ms},
      {"SON", 2, "OK\r", 300ms},
      {"CZ", 2, "OK\r", 500ms},  // the calibration time on top
  };
  for (const auto& row : table) {
    // The clock covers the purge, the write and the whole reply. CZ must take at least 300 ms of
    // latency plus 200 ms of calibration, thus 500 ms.
    const auto start = Clock::now();
    EXPECT_EQ(port.Ask(row.command, row.length), row.reply) << row.command;
    const auto took = Clock::now() - start;
    EXPECT_GE(took, row.atLeast) << row.command;
    EXPECT_LT(took, row.atLeast + 3s) << row.command;  // loose: the machine may be busy
  }
  EXPECT_EQ(sim.Stop(), 0);
}

TEST_F(SimProcessTest, AStopEndsItWhileAReplyWaitsInTheAdapter) {
  // Ten minutes of latency: the reply is sure to be still waiting when the stop comes.
  SimProcess sim(config_, {"--com", "8", "--latency", "600000"});
  ASSERT_FALSE(sim.WaitReady().empty());
  Port port(Entry(8));
  ASSERT_TRUE(port.Ok());
  ASSERT_TRUE(port.Send("?"));
  EXPECT_EQ(port.Read(3, 300ms), "");
  EXPECT_EQ(sim.Stop(), 0);  // in time, not after the latency
  // symlink_status looks at the link itself. A plain exists would follow it and report a leftover
  // link as gone once its device has disappeared.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Entry(8))));
}

TEST_F(SimProcessTest, SurvivesTheToolClosingAndReopeningThePort) {
  SimProcess sim(config_, {"--com", "5", "--calibration-time", "100"});
  ASSERT_FALSE(sim.WaitReady().empty());
  auto delay = 0ms;
  for (int round = 0; round < 20; ++round) {
    // exchange takes the delay and resets it to zero, so only the round after an abandoned
    // calibration waits.
    std::this_thread::sleep_for(std::exchange(delay, 0ms));
    Port port(Entry(5));
    ASSERT_TRUE(port.Ok()) << "round " << round << ": " << std::strerror(errno);
    EXPECT_EQ(port.Ask("U?", 4), "NXR4\r") << "round " << round;
    // True in rounds 1, 5, 9, 13 and 17. The 300 ms pause outlasts the 100 ms calibration, so the
    // next round opens the port after the unwanted reply has been produced and must still read a
    // proper "NXR4\r".
    if (round % 4 == 1) {
      // Gone in the middle of a calibration; its reply comes when nobody holds the port.
      EXPECT_EQ(port.Ask("SON", 2), "OK\r");
      ASSERT_TRUE(port.Send("CZ"));
      delay = 300ms;
    }
  }

  // A pseudo-terminal keeps the exclusive flag of a closed user; the unit clears it so that
  // an ordinary user can open the port again (root could anyway).
  { Port port(Entry(5)); }
  // The unit clears the flag in its own time, so the test looks repeatedly until a deadline.
  // Starting from 1 makes sure that at least one probe is made.
  const auto deadline = Clock::now() + kPatience;
  int exclusive = 1;
  while (exclusive != 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    Port probe(Entry(5), /*exclusive=*/false);
    ASSERT_TRUE(probe.Ok());
    ASSERT_EQ(::ioctl(probe.Get(), TIOCGEXCL, &exclusive), 0);
  }
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(sim.Stop(), 0);
}

TEST_F(SimProcessTest, StopSignalsEndItAndRemoveTheLink) {
  // Each signal meets a new unit on the same number. As a start without --replace refuses an
  // existing entry, a link left by one signal would also stop the next round.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SimProcess sim(config_, {"--com", "6"});
    ASSERT_FALSE(sim.WaitReady().empty()) << signal;
    ASSERT_TRUE(fs::is_symlink(Entry(6))) << signal;
    EXPECT_EQ(sim.Stop(signal), 0) << signal;
    EXPECT_FALSE(fs::exists(fs::symlink_status(Entry(6)))) << signal;
  }
}

TEST_F(SimProcessTest, HangUpClosesTheLineMidReplyAndComesBack) {
  SimProcess sim(config_, {"--com", "7", "--fault", "hang-up", "--down-time", "200"});
  const std::string first = sim.WaitReady();
  ASSERT_FALSE(first.empty());
  {
    // This port is closed at the end of the block, before the unit's return is awaited. Of the 5
    // bytes of "NXR4\r" only 2 arrive, and HungUp shows that the line closed rather than fell
    // silent.
    Port port(Entry(7));
    ASSERT_TRUE(port.Ok());
    EXPECT_EQ(port.Ask("U?", 4), "NX");
    EXPECT_TRUE(port.HungUp());
  }
  const std::string back = sim.ReadLine();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(back, m, std::regex("back on (/dev/\\S+) as COM7"))) << back;
  // The entry must already point to the new device when the message is printed, since the tool may
  // open it from then on.
  EXPECT_EQ(fs::read_symlink(Entry(7)), m[1].str());
  Port port(Entry(7));
  ASSERT_TRUE(port.Ok());
  // The fault strikes again after the return: of the 3 bytes of "OK\r" only the first arrives.
  EXPECT_EQ(port.Ask("?", 2), "O");
  EXPECT_EQ(sim.Stop(), 0);
}

// The link a Wine prefix opens as \\.\COM<n>: beside the port map entry, re-pointed with it.
TEST_F(SimProcessTest, LinkFollowsTheDeviceAndGoesAtTheEnd) {
  // The link's name is free: com31 here serves the unit registered as COM7.
  const fs::path link = config_ / "dosdevices" / "com31";
  fs::create_directories(link.parent_path());
  SimProcess sim(
      config_, {"--com", "7", "--link", link.string(), "--fault", "hang-up", "--down-time", "200"});
  const std::string first = sim.WaitReady();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(fs::read_symlink(link), first);
  EXPECT_EQ(fs::read_symlink(Entry(7)), first);

  // Held open across the hang-up, the old device keeps its number: the new one differs.
  Port port(link);
  ASSERT_TRUE(port.Ok());
  EXPECT_EQ(port.Ask("U?", 4), "NX");
  const std::string back = sim.ReadLine();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(back, m, std::regex("back on (/dev/\\S+) as COM7 and (\\S+)")))
      << back;
  EXPECT_NE(m[1].str(), first);
  EXPECT_EQ(m[2].str(), link.string());
  EXPECT_EQ(fs::read_symlink(link), m[1].str());
  // Opens while the first port is still held. That works because lock and exclusive flag sit on
  // the old device, not on the link's path.
  Port again(link);
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(again.Ask("?", 2), "O");

  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Entry(7))));
}

TEST_F(SimProcessTest, AnExistingLinkIsTakenOnlyWithReplace) {
  const fs::path link = config_ / "com5";
  fs::create_symlink("/dev/null", link);
  {
    SimProcess sim(config_, {"--com", "5", "--link", link.string()});
    // A refusal must leave nothing changed: exit status 1, the foreign link still at /dev/null,
    // and no port map entry for COM5 either.
    EXPECT_NE(sim.ReadLine().find("already there"), std::string::npos);
    EXPECT_EQ(sim.Wait(), 1);
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Entry(5))));
  }
  SimProcess sim(config_, {"--com", "5", "--link", link.string(), "--replace"});
  const std::string device = sim.WaitReady();
  EXPECT_EQ(fs::read_symlink(link), device);
  EXPECT_EQ(sim.Stop(), 0);
  // The replaced link is removed at the end, not pointed back to /dev/null.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(SimProcessTest, AnExistingEntryIsTakenOnlyWithReplace) {
  // No unit has run in this folder yet, so the test makes the port map folder itself.
  fs::create_directories(Entry(2).parent_path());
  fs::create_symlink("/dev/null", Entry(2));
  {
    SimProcess sim(config_, {"--com", "2"});
    EXPECT_NE(sim.ReadLine().find("already there"), std::string::npos);
    EXPECT_EQ(sim.Wait(), 1);
    EXPECT_EQ(fs::read_symlink(Entry(2)), "/dev/null");
  }
  SimProcess sim(config_, {"--com", "2", "--replace"});
  const std::string device = sim.WaitReady();
  EXPECT_EQ(fs::read_symlink(Entry(2)), device);
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Entry(2))));
}

// Exit status 2 marks a wrong command line, as against 1 for a link that is already taken and 0
// for help.
TEST_F(SimProcessTest, HelpAndUsageErrors) {
  SimProcess help(config_, {"--help"});
  EXPECT_NE(help.ReadLine().find("Usage: nxr4-sim"), std::string::npos);
  EXPECT_EQ(help.Wait(), 0);
  SimProcess bad(config_, {"--rate", "B"});
  EXPECT_NE(bad.ReadLine().find("--rate"), std::string::npos);
  EXPECT_EQ(bad.Wait(), 2);
  EXPECT_FALSE(fs::exists(Entry(1)));
}

}  // namespace
