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
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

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

  QProcess& Start(const char* program) {
    QProcess& process = Owned();
    process.setProcessEnvironment(env);
    process.start(program, {});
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
