// Starts the program as real processes: the running copy is the real nxr4cal, the
// refused one is its test build whose message box prints instead of waiting for OK.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "Child.h"
#include "SimProcess.h"
#include "Trace.h"
#include "Version.h"
#include "XSession.h"

namespace {

using testsupport::Child;
using testsupport::Lines;
using namespace std::chrono_literals;

// The environment of the programs a test starts, over the test's own: set, or removed.
class Environment {
 public:
  void Insert(const std::string& name, const std::string& value) { Put(name, value); }
  void Remove(const std::string& name) { Put(name, std::nullopt); }
  const testsupport::Env& Changes() const { return changes_; }

 private:
  void Put(const std::string& name, std::optional<std::string> value) {
    for (auto& [n, v] : changes_)
      if (n == name) {
        v = std::move(value);
        return;
      }
    changes_.emplace_back(name, std::move(value));
  }
  testsupport::Env changes_;
};

testsupport::Options Program(const std::string& program, const Lines& arguments,
                             const Environment& env) {
  testsupport::Options o;
  o.argv = {program};
  o.argv.insert(o.argv.end(), arguments.begin(), arguments.end());
  o.env = env.Changes();
  return o;
}

// What has come on a running child's descriptor so far, without waiting.
std::string Available(int fd) {
  std::string text;
  pollfd p{fd, POLLIN, 0};
  char chunk[4096];
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

std::string Joined(const Lines& args) {
  std::string text;
  for (const auto& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

int argc = 1;
char arg0[] = "entry_tests";
char* argv[] = {arg0, nullptr};

struct EntryTest : ::testing::Test {
  void SetUp() override {
    static QCoreApplication app(argc, argv);
    ASSERT_TRUE(runtime.isValid());
    env.Insert("XDG_RUNTIME_DIR", runtime.path().toStdString());
    env.Insert("XDG_DATA_HOME", runtime.path().toStdString() + "/data");
    env.Insert("QT_QPA_PLATFORM", "offscreen");
    // The window's own language, whatever the tester's desktop speaks.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.Remove(name);
    env.Insert("LANG", "C.UTF-8");
  }

  void TearDown() override {
    // Each is killed and reaped if it still runs.
    started.clear();
  }

  // A process that the test ends, if it is still running, on the way out.
  Child& Start(const char* program, const Lines& arguments = {}) {
    started.push_back(std::make_unique<Child>(Program(program, arguments, env)));
    return *started.back();
  }

  // Waits until a running copy answers on its socket.
  bool Answers() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
      QLocalSocket probe;
      probe.connectToServer(runtime.path() + "/NXR4_Cal.sock");
      if (probe.waitForConnected(200)) return true;
      QThread::msleep(50);
    }
    return false;
  }

  // Runs a copy to its end and returns its exit status and what it printed.
  std::pair<int, std::string> RunToEnd(const char* program) {
    const testsupport::Outcome o = Start(program).Finish(20s);
    EXPECT_FALSE(o.killed);
    return {o.status, o.out};
  }

  QTemporaryDir runtime;
  Environment env;
  std::vector<std::unique_ptr<Child>> started;
};

const std::string kAlreadyRunningBox = "box|NXR4_Cal|NXR4_Calはすでに起動しています|error\n";

TEST_F(EntryTest, SecondStartShowsOneBoxAndEndsWithStatusOne) {
  Child& first = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());

  const auto [status, output] = RunToEnd(BOXPRINT_EXE);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, kAlreadyRunningBox);
  EXPECT_TRUE(first.Running()) << "the running copy goes on";
}

TEST_F(EntryTest, AnEnglishUserIsToldInEnglish) {
  Child& first = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());

  env.Insert("LANGUAGE", "en_GB:ja");
  const auto [status, output] = RunToEnd(BOXPRINT_EXE);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "box|NXR4_Cal|NXR4_Cal is already running|error\n");
  EXPECT_TRUE(first.Running());
}

TEST_F(EntryTest, LockHeldWithoutAnAnswerEndsQuietlyWithStatusOne) {
  const std::string lockPath = runtime.path().toStdString() + "/NXR4_Cal";
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

  const auto [status, output] = RunToEnd(BOXPRINT_EXE);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "");
  close(fd);
}

TEST_F(EntryTest, AKilledCopyDoesNotBlockTheNextStart) {
  Child& killed = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());
  killed.Signal(SIGKILL);
  ASSERT_TRUE(killed.Wait(10s).has_value());

  // Its lock file and socket are still there; the next copy must run all the same.
  Child& next = Start(BOXPRINT_EXE);
  ASSERT_TRUE(Answers());
  EXPECT_TRUE(next.Running());
  EXPECT_EQ(Available(next.Out()), "");

  const auto [status, output] = RunToEnd(BOXPRINT_EXE);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, kAlreadyRunningBox);
}

// Both copies race for the lock while neither has a window yet: one must win, the other
// must end with status 1, with or without the box depending on how far the winner got.
TEST_F(EntryTest, TwoStartsAtTheSameMomentLeaveExactlyOneRunning) {
  for (int round = 0; round < 3; ++round) {
    Child& a = Start(BOXPRINT_EXE);
    Child& b = Start(BOXPRINT_EXE);

    QElapsedTimer clock;
    clock.start();
    while (a.Running() && b.Running() && clock.elapsed() < 20000) QThread::msleep(20);
    Child& refused = !a.Running() ? a : b;
    Child& running = &refused == &a ? b : a;
    ASSERT_FALSE(refused.Running()) << "round " << round << ": neither ended";
    const testsupport::Outcome said = refused.Finish(10s);
    EXPECT_EQ(said.status, 1) << "round " << round;
    EXPECT_TRUE(said.out.empty() || said.out == kAlreadyRunningBox) << said.out;
    ASSERT_TRUE(Answers()) << "round " << round;
    EXPECT_FALSE(running.Wait(500ms).has_value()) << "round " << round << ": the winner ended";
    EXPECT_TRUE(running.Running());

    running.Kill();
    ASSERT_FALSE(running.Running());
  }
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the program with arguments to its end, with no display at all; -1 for a status
// when a signal ended it or it did not end.
Outcome RunWithoutDisplay(Environment env, const Lines& arguments) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.Remove(name);
  Child process(Program(NXR4CAL_EXE, arguments, env));
  const testsupport::Outcome o = process.Finish(20s);
  if (o.killed) return {-1, "", "did not end"};
  return {process.Signalled() ? -1 : o.status, o.out, o.err};
}

// Help and version need neither a display nor the lock: another copy holds it here, and a
// start that looked at it would end with status 1.
TEST_F(EntryTest, HelpAndVersionPrintAndEndWithoutDisplayOrLock) {
  const std::string lockPath = runtime.path().toStdString() + "/NXR4_Cal";
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const struct {
    Lines args;
    std::string starts;
  } cases[] = {
      {{"--help"}, "Usage: nxr4cal [OPTION]..."},
      {{"-h"}, "Usage: nxr4cal [OPTION]..."},
      {{"--no-record", "-platform", "xcb", "--help"}, "Usage: nxr4cal [OPTION]..."},
      {{"--version"}, std::string("nxr4cal ") + nxr4::kVersion + "\n"},
      {{"-v"}, std::string("nxr4cal ") + nxr4::kVersion + "\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunWithoutDisplay(env, c.args);
    const std::string shown = Joined(c.args);
    EXPECT_EQ(o.status, 0) << shown << ": " << o.err;
    EXPECT_TRUE(o.out.starts_with(c.starts)) << shown << ": " << o.out;
    EXPECT_EQ(o.err, "") << shown;
  }
  close(fd);
}

TEST_F(EntryTest, AnythingElseIsAUsageErrorWithAHint) {
  const struct {
    Lines args;
    std::string first;
  } cases[] = {
      {{"--bogus"}, "nxr4cal: Unknown option 'bogus'."},
      {{"COM3"}, "nxr4cal: unexpected argument 'COM3'"},
      {{"--trace"}, "nxr4cal: Missing value after '--trace'."},
  };
  for (const auto& c : cases) {
    const Outcome o = RunWithoutDisplay(env, c.args);
    const std::string shown = Joined(c.args);
    EXPECT_EQ(o.status, 2) << shown;
    EXPECT_EQ(o.err, c.first + "\nTry 'nxr4cal --help'.\n") << shown;
    EXPECT_EQ(o.out, "") << shown;
  }
}

// Without a display: one line that says what to do, and status 1 rather than Qt's abort.
TEST_F(EntryTest, NoDisplayIsOneClearLine) {
  const struct {
    const char* name;
    const char* display;  // null: not set
    std::string says;
  } cases[] = {
      {"none set", nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
      {"one that is not there", ":93", "the X display \":93\" cannot be opened"},
  };
  for (const auto& c : cases) {
    Environment without = env;
    without.Remove("QT_QPA_PLATFORM");
    Lines args;
    if (c.display != nullptr) args = {"-display", c.display};
    const Outcome o = RunWithoutDisplay(without, args);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_TRUE(o.err.starts_with("nxr4cal: no display; ")) << c.name << ": " << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.name << ": " << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << c.name << ": one line";
  }
}

// Qt's own options still reach Qt: a platform that needs no display runs without one.
TEST_F(EntryTest, QtOptionsStillReachQt) {
  env.Remove("DISPLAY");
  env.Remove("WAYLAND_DISPLAY");
  env.Remove("QT_QPA_PLATFORM");
  Child& tool = Start(NXR4CAL_EXE, {"-platform", "offscreen", "-style", "fusion"});
  EXPECT_TRUE(Answers()) << Available(tool.Err());
  EXPECT_TRUE(tool.Running());
}

// Runs a helper program to its end and returns what it printed, without the line end.
std::string Output(const std::string& program, const Lines& arguments, const Environment& env) {
  const testsupport::Outcome o = testsupport::Run(Program(program, arguments, env), 20s);
  if (o.status != 0) return "";
  const auto first = o.out.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return o.out.substr(first, o.out.find_last_not_of(" \t\r\n") - first + 1);
}

// The same programs as real X11 windows on a virtual display, driven with xdotool.
struct DisplayTest : EntryTest {
  void SetUp() override {
    EntryTest::SetUp();
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty()) {
      GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    x.emplace();
    ASSERT_FALSE(x->Display().empty()) << x->Why();
    env.Insert("DISPLAY", x->Display());
    env.Insert("QT_QPA_PLATFORM", "xcb");
    // Under the leak checker: what the X11 plugin's D-Bus library keeps is not ours.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    env.Insert("LSAN_OPTIONS",
               std::string(lsan != nullptr ? lsan : "") + ":suppressions=" LSAN_SUPPRESSIONS);
  }

  void TearDown() override {
    EntryTest::TearDown();
    x.reset();  // the programs first, then their display
  }

  // The id of the visible window whose title matches the pattern, once it is there.
  std::string WaitForWindow(const std::string& titlePattern) {
    QElapsedTimer clock;
    clock.start();
    std::string window;
    while (window.empty() && clock.elapsed() < 20000) {
      window = Output("xdotool", {"search", "--onlyvisible", "--name", titlePattern}, env);
      QThread::msleep(50);
    }
    return window.substr(0, window.find('\n'));
  }

  std::string Title(const std::string& window) {
    return Output("xdotool", {"getwindowname", window}, env);
  }

  std::optional<xtest::XServer> x;
};

TEST_F(DisplayTest, QuitButtonEndsTheRunWithStatusZero) {
  Child& tool = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());
  const std::string window = WaitForWindow("NXR4");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(Title(window), "NXR4 設定/校正プログラム");

  // The middle of the exit button, in window coordinates.
  Output("xdotool", {"mousemove", "--window", window, "417", "316", "click", "1"}, env);
  const std::optional<int> status = tool.Wait(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(tool.Signalled());
  EXPECT_EQ(*status, 0);
}

TEST_F(DisplayTest, AnEnglishUserGetsTheEnglishWindow) {
  env.Insert("LANG", "en_US.UTF-8");
  Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());
  const std::string window = WaitForWindow("NXR4");
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(Title(window), "NXR4 Setup and Calibration");
}

// The real program's options, with real clicks: the trace of a connection check on
// standard error, and its line in the record; with --no-record, no record at all.
TEST_F(DisplayTest, TraceAndRecordOfTheRealProgram) {
  const struct {
    const char* name;
    Lines args;
    bool recorded;
  } cases[] = {
      {"trace to standard error", {"--trace", "-"}, true},
      {"trace to a file, no record", {"--no-record", "--trace", "{file}"}, false},
  };
  for (const auto& c : cases) {
    simtest::ScratchConfig config(std::string("entry-") + (c.recorded ? "a" : "b"));
    env.Insert("XDG_CONFIG_HOME", config.Path().string());
    env.Insert("XDG_DATA_HOME", (config.Path() / "data").string());
    simtest::SimProcess unit(config.Path(), {"--com", "1"});
    ASSERT_FALSE(unit.WaitReady().empty()) << c.name;
    const std::string traceFile = (config.Path() / "trace.txt").string();
    Lines args = c.args;
    for (auto& a : args)
      if (a == "{file}") a = traceFile;

    Child& tool = Start(NXR4CAL_EXE, args);
    ASSERT_TRUE(Answers()) << c.name;
    const std::string window = WaitForWindow("NXR4");
    ASSERT_FALSE(window.empty()) << c.name;
    // The middle of 接続確認, with COM1 chosen as at start.
    Output("xdotool", {"mousemove", "--window", window, "417", "284", "click", "1"}, env);
    const bool toStderr = std::find(args.begin(), args.end(), "-") != args.end();
    const std::filesystem::path read =
        toStderr ? config.Path() / "stderr.txt" : std::filesystem::path(traceFile);
    std::string trace;
    QElapsedTimer clock;
    clock.start();
    while (trace.find("unit  S100\\r") == std::string::npos && clock.elapsed() < 20000) {
      QThread::msleep(100);
      if (toStderr)
        trace += Available(tool.Err());
      else
        trace = testsupport::ReadFile(traceFile);
    }
    if (toStderr) std::ofstream(read, std::ios::binary) << trace;
    EXPECT_EQ(testsupport::Exchanges(read),
              (std::vector<std::string>{"tool  ?\\r", "unit  OK\\r", "tool  U?\\r", "unit  NXR4\\r",
                                        "tool  V?\\r", "unit  S100\\r"}))
        << c.name << ":\n"
        << trace;

    Output("xdotool", {"mousemove", "--window", window, "417", "316", "click", "1"}, env);
    const std::optional<int> status = tool.Wait(20s);
    ASSERT_TRUE(status.has_value()) << c.name;
    EXPECT_EQ(*status, 0) << c.name;
    const std::filesystem::path records = config.Path() / "data/nxr4cal/records.jsonl";
    if (c.recorded) {
      ASSERT_TRUE(std::filesystem::exists(records)) << c.name;
      std::ifstream in(records);
      std::vector<std::string> written;
      for (std::string l; std::getline(in, l);) written.push_back(l);
      ASSERT_EQ(written.size(), 1u) << c.name;
      const nlohmann::json record = nlohmann::json::parse(written[0], nullptr, false);
      ASSERT_TRUE(record.is_object()) << written[0];
      EXPECT_EQ(record.value("operation", ""), "check");
      EXPECT_EQ(record.value("result", ""), "ok");
      EXPECT_EQ(record.value("port", ""), "COM1");
      EXPECT_EQ(record.value("detail", ""), "S100");
    } else {
      EXPECT_FALSE(std::filesystem::exists(records)) << c.name;
    }
  }
}

TEST_F(DisplayTest, RefusedStartShowsTheRealBoxUntilOk) {
  Child& first = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());
  Child& second = Start(NXR4CAL_EXE);
  const std::string box = WaitForWindow("^NXR4_Cal$");
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(Title(box), "NXR4_Cal");
  EXPECT_FALSE(second.Wait(300ms).has_value()) << "the box waits for the user";

  Output("xdotool", {"key", "--window", box, "Return"}, env);
  const std::optional<int> status = second.Wait(20s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(first.Running());
}

}  // namespace
