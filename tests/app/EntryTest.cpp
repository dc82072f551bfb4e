// Starts the program as real processes: the running copy is the real nxr4cal, the
// refused one is its test build whose message box prints instead of waiting for OK.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <regex>
#include <sstream>

#include "SimProcess.h"
#include "Version.h"

namespace {

int argc = 1;
char arg0[] = "entry_tests";
char* argv[] = {arg0, nullptr};

struct EntryTest : ::testing::Test {
  void SetUp() override {
    static QCoreApplication app(argc, argv);
    ASSERT_TRUE(runtime.isValid());
    env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_DATA_HOME", runtime.path() + "/data");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The window's own language, whatever the tester's desktop speaks.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.remove(name);
    env.insert("LANG", "C.UTF-8");
  }

  void TearDown() override {
    for (auto& process : started) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(10000);
      }
    }
  }

  // A process that the test ends, if it is still running, on the way out.
  QProcess& Owned() {
    started.push_back(std::make_unique<QProcess>());
    return *started.back();
  }

  QProcess& Start(const char* program, const QStringList& arguments = {}) {
    QProcess& process = Owned();
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    return process;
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
    QProcess& process = Start(program);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), process.readAllStandardOutput().toStdString()};
  }

  QTemporaryDir runtime;
  QProcessEnvironment env;
  std::vector<std::unique_ptr<QProcess>> started;
};

const std::string kAlreadyRunningBox = "box|NXR4_Cal|NXR4_Calはすでに起動しています|error\n";

TEST_F(EntryTest, SecondStartShowsOneBoxAndEndsWithStatusOne) {
  QProcess& first = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());

  const auto [status, output] = RunToEnd(BOXPRINT_EXE);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, kAlreadyRunningBox);
  EXPECT_EQ(first.state(), QProcess::Running) << "the running copy goes on";
}

TEST_F(EntryTest, AnEnglishUserIsToldInEnglish) {
  QProcess& first = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());

  env.insert("LANGUAGE", "en_GB:ja");
  const auto [status, output] = RunToEnd(BOXPRINT_EXE);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "box|NXR4_Cal|NXR4_Cal is already running|error\n");
  EXPECT_EQ(first.state(), QProcess::Running);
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
  QProcess& killed = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());
  ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
  ASSERT_TRUE(killed.waitForFinished(10000));

  // Its lock file and socket are still there; the next copy must run all the same.
  QProcess& next = Start(BOXPRINT_EXE);
  ASSERT_TRUE(Answers());
  EXPECT_EQ(next.state(), QProcess::Running);
  EXPECT_EQ(next.readAllStandardOutput().toStdString(), "");

  const auto [status, output] = RunToEnd(BOXPRINT_EXE);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, kAlreadyRunningBox);
}

// Both copies race for the lock while neither has a window yet: one must win, the other
// must end with status 1, with or without the box depending on how far the winner got.
TEST_F(EntryTest, TwoStartsAtTheSameMomentLeaveExactlyOneRunning) {
  for (int round = 0; round < 3; ++round) {
    QProcess& a = Owned();
    QProcess& b = Owned();
    for (QProcess* p : {&a, &b}) p->setProcessEnvironment(env);
    a.start(BOXPRINT_EXE, {});
    b.start(BOXPRINT_EXE, {});
    ASSERT_TRUE(a.waitForStarted(10000));
    ASSERT_TRUE(b.waitForStarted(10000));

    QElapsedTimer clock;
    clock.start();
    while (a.state() == QProcess::Running && b.state() == QProcess::Running &&
           clock.elapsed() < 20000) {
      a.waitForFinished(20);
      b.waitForFinished(20);
    }
    QProcess& refused = a.state() == QProcess::NotRunning ? a : b;
    QProcess& running = &refused == &a ? b : a;
    ASSERT_EQ(refused.state(), QProcess::NotRunning) << "round " << round << ": neither ended";
    EXPECT_EQ(refused.exitCode(), 1) << "round " << round;
    const std::string said = refused.readAllStandardOutput().toStdString();
    EXPECT_TRUE(said.empty() || said == kAlreadyRunningBox) << said;
    ASSERT_TRUE(Answers()) << "round " << round;
    EXPECT_FALSE(running.waitForFinished(500)) << "round " << round << ": the winner ended";
    EXPECT_EQ(running.state(), QProcess::Running);

    running.kill();
    ASSERT_TRUE(running.waitForFinished(10000));
  }
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the program with arguments to its end, with no display at all.
Outcome RunWithoutDisplay(QProcessEnvironment env, const QStringList& arguments) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(NXR4CAL_EXE, arguments);
  if (!process.waitForFinished(20000)) return {-1, "", "did not end"};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

// Help and version need neither a display nor the lock: another copy holds it here, and a
// start that looked at it would end with status 1.
TEST_F(EntryTest, HelpAndVersionPrintAndEndWithoutDisplayOrLock) {
  const std::string lockPath = runtime.path().toStdString() + "/NXR4_Cal";
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  const struct {
    QStringList args;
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
    const std::string shown = c.args.join(' ').toStdString();
    EXPECT_EQ(o.status, 0) << shown << ": " << o.err;
    EXPECT_TRUE(o.out.starts_with(c.starts)) << shown << ": " << o.out;
    EXPECT_EQ(o.err, "") << shown;
  }
  close(fd);
}

TEST_F(EntryTest, AnythingElseIsAUsageErrorWithAHint) {
  const struct {
    QStringList args;
    std::string first;
  } cases[] = {
      {{"--bogus"}, "nxr4cal: Unknown option 'bogus'."},
      {{"COM3"}, "nxr4cal: unexpected argument 'COM3'"},
      {{"--trace"}, "nxr4cal: Missing value after '--trace'."},
  };
  for (const auto& c : cases) {
    const Outcome o = RunWithoutDisplay(env, c.args);
    const std::string shown = c.args.join(' ').toStdString();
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
    QProcessEnvironment without = env;
    without.remove("QT_QPA_PLATFORM");
    QStringList args;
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
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  QProcess& tool = Start(NXR4CAL_EXE, {"-platform", "offscreen", "-style", "fusion"});
  EXPECT_TRUE(Answers()) << tool.readAllStandardError().toStdString();
  EXPECT_EQ(tool.state(), QProcess::Running);
}

// Runs a helper program to its end and returns what it printed, without the line end.
std::string Output(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, arguments);
  if (!process.waitForFinished(20000) || process.exitCode() != 0) return "";
  return process.readAllStandardOutput().trimmed().toStdString();
}

// The same programs as real X11 windows on a virtual display, driven with xdotool.
struct DisplayTest : EntryTest {
  void SetUp() override {
    EntryTest::SetUp();
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty()) {
      GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    QProcess& xvfb = Owned();
    const QString displayFile = scratch.path() + "/display";
    xvfb.setStandardOutputFile(displayFile);
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    QString display;
    while (display.isEmpty() && clock.elapsed() < 20000) {
      QFile file(displayFile);
      if (file.open(QIODevice::ReadOnly)) display = QString::fromUtf8(file.readAll()).trimmed();
      QThread::msleep(50);
    }
    ASSERT_FALSE(display.isEmpty());
    env.insert("DISPLAY", ":" + display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Under the leak checker: what the X11 plugin's D-Bus library keeps is not ours.
    env.insert("LSAN_OPTIONS", env.value("LSAN_OPTIONS") + ":suppressions=" LSAN_SUPPRESSIONS);
  }

  // The id of the visible window whose title matches the pattern, once it is there.
  QString WaitForWindow(const QString& titlePattern) {
    QElapsedTimer clock;
    clock.start();
    std::string window;
    while (window.empty() && clock.elapsed() < 20000) {
      window = Output("xdotool", {"search", "--onlyvisible", "--name", titlePattern}, env);
      QThread::msleep(50);
    }
    return QString::fromStdString(window.substr(0, window.find('\n')));
  }

  std::string Title(const QString& window) {
    return Output("xdotool", {"getwindowname", window}, env);
  }

  QTemporaryDir scratch;
};

TEST_F(DisplayTest, QuitButtonEndsTheRunWithStatusZero) {
  QProcess& tool = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());
  const QString window = WaitForWindow("NXR4");
  ASSERT_FALSE(window.isEmpty());
  EXPECT_EQ(Title(window), "NXR4 設定/校正プログラム");

  // The middle of the exit button, in window coordinates.
  Output("xdotool", {"mousemove", "--window", window, "417", "316", "click", "1"}, env);
  ASSERT_TRUE(tool.waitForFinished(20000));
  EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tool.exitCode(), 0);
}

TEST_F(DisplayTest, AnEnglishUserGetsTheEnglishWindow) {
  env.insert("LANG", "en_US.UTF-8");
  Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());
  const QString window = WaitForWindow("NXR4");
  ASSERT_FALSE(window.isEmpty());
  EXPECT_EQ(Title(window), "NXR4 Setup and Calibration");
}

// The real program's options, with real clicks: the trace of a connection check on
// standard error, and its line in the record; with --no-record, no record at all.
TEST_F(DisplayTest, TraceAndRecordOfTheRealProgram) {
  const struct {
    const char* name;
    QStringList args;
    bool recorded;
  } cases[] = {
      {"trace to standard error", {"--trace", "-"}, true},
      {"trace to a file, no record", {"--no-record", "--trace", "{file}"}, false},
  };
  for (const auto& c : cases) {
    simtest::ScratchConfig config(std::string("entry-") + (c.recorded ? "a" : "b"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.Path().string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((config.Path() / "data").string()));
    simtest::SimProcess unit(config.Path(), {"--com", "1"});
    ASSERT_FALSE(unit.WaitReady().empty()) << c.name;
    const QString traceFile = QString::fromStdString((config.Path() / "trace.txt").string());
    QStringList args = c.args;
    args.replaceInStrings("{file}", traceFile);

    QProcess& tool = Start(NXR4CAL_EXE, args);
    ASSERT_TRUE(Answers()) << c.name;
    const QString window = WaitForWindow("NXR4");
    ASSERT_FALSE(window.isEmpty()) << c.name;
    // The middle of 接続確認, with COM1 chosen as at start.
    Output("xdotool", {"mousemove", "--window", window, "417", "284", "click", "1"}, env);
    const bool toStderr = args.contains("-");
    tool.setReadChannel(QProcess::StandardError);
    std::string trace;
    QElapsedTimer clock;
    clock.start();
    while (trace.find("unit  S100\\r") == std::string::npos && clock.elapsed() < 20000) {
      if (toStderr) {
        tool.waitForReadyRead(100);
        trace += tool.readAllStandardError().toStdString();
      } else {
        QThread::msleep(100);
        QFile file(traceFile);
        if (file.open(QIODevice::ReadOnly)) trace = file.readAll().toStdString();
      }
    }
    const std::regex line(R"(^ *[0-9]+ ms  (tool|unit)  (.*)$)");
    std::vector<std::string> spoken;
    std::istringstream lines(trace);
    for (std::string l; std::getline(lines, l);) {
      std::smatch m;
      if (std::regex_match(l, m, line)) spoken.push_back(m[1].str() + " " + m[2].str());
    }
    EXPECT_EQ(spoken, (std::vector<std::string>{"tool ?\\r", "unit OK\\r", "tool U?\\r",
                                                "unit NXR4\\r", "tool V?\\r", "unit S100\\r"}))
        << c.name << ":\n"
        << trace;

    Output("xdotool", {"mousemove", "--window", window, "417", "316", "click", "1"}, env);
    ASSERT_TRUE(tool.waitForFinished(20000)) << c.name;
    EXPECT_EQ(tool.exitCode(), 0) << c.name;
    QFile records(QString::fromStdString((config.Path() / "data/nxr4cal/records.jsonl").string()));
    if (c.recorded) {
      ASSERT_TRUE(records.open(QIODevice::ReadOnly)) << c.name;
      const QList<QByteArray> written = records.readAll().trimmed().split('\n');
      ASSERT_EQ(written.size(), 1) << c.name;
      const QJsonObject record = QJsonDocument::fromJson(written[0]).object();
      EXPECT_EQ(record["operation"].toString(), "check");
      EXPECT_EQ(record["result"].toString(), "ok");
      EXPECT_EQ(record["port"].toString(), "COM1");
      EXPECT_EQ(record["detail"].toString(), "S100");
    } else {
      EXPECT_FALSE(records.exists()) << c.name;
    }
  }
}

TEST_F(DisplayTest, RefusedStartShowsTheRealBoxUntilOk) {
  QProcess& first = Start(NXR4CAL_EXE);
  ASSERT_TRUE(Answers());
  QProcess& second = Start(NXR4CAL_EXE);
  const QString box = WaitForWindow("^NXR4_Cal$");
  ASSERT_FALSE(box.isEmpty());
  EXPECT_EQ(Title(box), "NXR4_Cal");
  EXPECT_FALSE(second.waitForFinished(300)) << "the box waits for the user";

  Output("xdotool", {"key", "--window", box, "Return"}, env);
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_EQ(first.state(), QProcess::Running);
}

}  // namespace
