/*
 * Checks how a second start finds the running copy and asks it to come forward. A lock in a folder
 * settles which copy is the one, and a beacon in that copy answers on a Unix socket in the same
 * folder. The beacon needs the test thread's event loop, so where it must answer, the other side
 * runs in a thread or a forked child while the test keeps events moving.
 */
#include "SingleInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "Child.h"
#include "UiTestSupport.h"

namespace {

using State = app::InstanceLock::State;

std::string Path(const QTemporaryDir& dir) {
  return dir.path().toStdString();
}

TEST(RuntimeFolder, PrefersTheSessionFolderElseAPrivateOneOfOurOwn) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string own = Path(tmp) + "/nxr4cal-" + std::to_string(getuid());

  EXPECT_EQ(app::RuntimeFolder("/run/user/1000", Path(tmp)), "/run/user/1000");
  EXPECT_EQ(app::RuntimeFolder(nullptr, Path(tmp)), own);
  struct stat info {};
  // The call above must have created the folder, not just named it, with access for its owner
  // only.
  ASSERT_EQ(stat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(app::RuntimeFolder("", Path(tmp)), own);          // unset and blank alike
  EXPECT_EQ(app::RuntimeFolder("relative", Path(tmp)), own);  // not a usable path

  // An existing folder is checked again on each call. The empty result is what makes an
  // InstanceLock report Unavailable.
  ASSERT_EQ(chmod(own.c_str(), 0755), 0);
  EXPECT_EQ(app::RuntimeFolder(nullptr, Path(tmp)), "") << "open to others";
  ASSERT_EQ(rmdir(own.c_str()), 0);
  // The link leads to a private folder of the same user, so looking at the target would find
  // nothing amiss; the link itself has to be noticed.
  ASSERT_EQ(symlink(Path(tmp).c_str(), own.c_str()), 0);
  EXPECT_EQ(app::RuntimeFolder(nullptr, Path(tmp)), "") << "a link someone planted";
}

TEST(InstanceLock, OneHolderAtATimeAndFreedWithIt) {
  QTemporaryDir dir;
  {
    app::InstanceLock first(Path(dir), "NXR4_Cal");
    EXPECT_EQ(first.state(), State::Claimed);
    // Both locks are in one process, so a lock owned by the process as a whole, such as a POSIX
    // fcntl lock, would wrongly be granted twice.
    app::InstanceLock second(Path(dir), "NXR4_Cal");
    EXPECT_EQ(second.state(), State::HeldElsewhere);
  }
  app::InstanceLock again(Path(dir), "NXR4_Cal");
  EXPECT_EQ(again.state(), State::Claimed);
  EXPECT_EQ(app::InstanceLock("", "NXR4_Cal").state(), State::Unavailable);
  EXPECT_EQ(app::InstanceLock(Path(dir) + "/missing", "NXR4_Cal").state(), State::Unavailable);
}

// Runs a refused start's side in a thread, since it waits while the beacon needs the loop.
struct Caller {
  // Starting the thread in the body means that found and done are initialised before it writes to
  // them. The folder is captured by value because the parameter ends with the constructor.
  Caller(std::string folder, bool comeForward) {
    thread = std::thread([this, folder, comeForward] {
      app::RunningCopy copy(folder, "NXR4_Cal");
      found = copy.Found();
      if (comeForward) copy.ComeForward();
      // Set last, so that found is final once Wait has seen it.
      done = true;
    });
  }
  // A std::thread must be joined before it is destroyed, or the program ends.
  ~Caller() { thread.join(); }
  void Wait() {
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  std::atomic<bool> found{false};
  std::atomic<bool> done{false};
  std::thread thread;
};

TEST(InstanceBeacon, AnswersAndComesForwardOnRequest) {
  uitest::App();
  QTemporaryDir dir;
  int requests = 0;
  app::InstanceBeacon beacon(Path(dir), "NXR4_Cal", [&] { ++requests; });
  ASSERT_TRUE(beacon.Listening());

  {
    Caller probeOnly(Path(dir), false);
    probeOnly.Wait();
    EXPECT_TRUE(probeOnly.found);
  }
  // Gives a request still under way the chance to be counted before zero is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(requests, 0) << "finding it is no request";

  Caller caller(Path(dir), true);
  caller.Wait();
  EXPECT_TRUE(caller.found);
  EXPECT_EQ(requests, 1);
}

TEST(InstanceBeacon, NoBeaconNoAnswer) {
  uitest::App();
  QTemporaryDir dir;
  EXPECT_FALSE(app::RunningCopy(Path(dir), "NXR4_Cal").Found());
  {
    app::InstanceBeacon beacon(Path(dir), "NXR4_Cal", [] {});
  }
  EXPECT_FALSE(app::RunningCopy(Path(dir), "NXR4_Cal").Found()) << "gone with its owner";
}

TEST(InstanceBeacon, ReplacesASocketLeftBehind) {
  uitest::App();
  QTemporaryDir dir;
  const std::string socketPath = Path(dir) + "/NXR4_Cal.sock";
  // A bound socket nobody listens on, as a killed copy leaves it.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The array was zeroed and its last byte is left alone, so the path stays terminated even if
  // cut.
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing leaves the socket file on disk, so a plain bind to this path would fail with
  // EADDRINUSE.
  close(fd);

  int requests = 0;
  app::InstanceBeacon beacon(Path(dir), "NXR4_Cal", [&] { ++requests; });
  EXPECT_TRUE(beacon.Listening());
  Caller caller(Path(dir), true);
  caller.Wait();
  EXPECT_EQ(requests, 1);
}

TEST(InstanceBeacon, IgnoresRequestsFromAnotherUser) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  uitest::App();
  QTemporaryDir dir;
  // QTemporaryDir makes its folder private, and the other user has to pass through it to reach the
  // socket.
  ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
  int requests = 0;
  app::InstanceBeacon beacon(Path(dir), "NXR4_Cal", [&] { ++requests; });
  const std::string socketPath = Path(dir) + "/NXR4_Cal.sock";
  // Open the socket file itself, so that only the peer check stands in the way.
  ASSERT_EQ(chmod(socketPath.c_str(), 0777), 0);

  // The exit code tells where the child stopped: 2 changing user, 3 connecting, 4 writing, 5 an
  // answer received. Only 0 means it was turned away.
  const int status = testsupport::InFork(
      [&] {
        // The group goes first, since the right to change it is lost with the user id.
        if (setgid(65534) != 0 || setuid(65534) != 0) return 2;
        // The beacon may hang up before the request is written: that is a refusal too, not a
        // SIGPIPE that ends the child.
        signal(SIGPIPE, SIG_IGN);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
        if (write(fd, "show\n", 5) != 5) return errno == EPIPE || errno == ECONNRESET ? 0 : 4;
        char byte;
        // The beacon hangs up without acting.
        return read(fd, &byte, 1) <= 0 ? 0 : 5;
      },
      std::chrono::seconds(10), [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(requests, 0);
}

}  // namespace
