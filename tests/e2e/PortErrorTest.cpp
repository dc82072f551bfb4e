// Ports that do not open, as a Linux user meets them: the status line keeps its fixed text
// and then says which device and why, and the window stays ready for another try.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "E2eFixture.h"
#include "SerialDrv.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kCannotOpen = "COMポートが開けません ... ";
const std::string kNoPermission = "使用する権限がありません：";
const std::string kJoinDialout =
    "（dialoutグループに入ってください：sudo usermod -aG dialout $USER "
    "のあと、ログインし直してください）";
// Set for the copy of this test that runs as a plain user: the device it may not open.
constexpr const char* kLockedDeviceVariable = "NXR4_E2E_LOCKED_DEVICE";
constexpr uid_t kNobody = 65534;

class PortError : public E2eTest {
 protected:
  void LinkEntry(const fs::path& target) {
    fs::create_directories(config.Entry(kCom).parent_path());
    fs::create_symlink(target, config.Entry(kCom));
  }

  void CheckFailsWith(const std::string& detail) {
    uitest::BoxWatcher boxes;
    form->CheckBtn->Click();
    EXPECT_EQ(Status(), kCannotOpen + detail);
    // Too long for the status line: the whole text is there when the user points at it.
    EXPECT_EQ(form->Edit3->Widget()->toolTip().toStdString(), Status());
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_EQ(State(), kNotConnected);
    EXPECT_EQ(CommPort, nullptr);
  }

  // The user mends the cause (here: a unit takes the COM name) and checks again.
  void ExpectTheNextCheckWorks() {
    std::error_code ec;
    fs::remove(config.Entry(kCom), ec);
    StartUnit();
    form->ComboBox1->SetItemIndex(kCom - 1);
    form->CheckBtn->Click();
    EXPECT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
    EXPECT_EQ(State(), kConnected);
  }
};

TEST_F(PortError, APlainFileIsNotASerialPort) {
  const fs::path file = config.Path() / "not-a-port";
  std::ofstream(file) << "x";
  LinkEntry(file);
  form->ComboBox1->SetItemIndex(kCom - 1);
  CheckFailsWith("シリアルポートではありません：" + config.Entry(kCom).string() +
                 "（COM番号を確かめてください）");
  ExpectTheNextCheckWorks();
}

TEST_F(PortError, WithoutAMapEntryTheDefaultDeviceIsNamed) {
  if (fs::exists("/dev/ttyS19")) GTEST_SKIP() << "/dev/ttyS19 exists on this machine";
  form->ComboBox1->SetItemIndex(19);  // COM20
  CheckFailsWith("装置がありません：/dev/ttyS19（装置の接続とCOM番号を確かめてください）");
  ExpectTheNextCheckWorks();
}

// A terminal program left open on the port (screen, cat, a script) took no lock: it is
// found, named, and once it ends the port opens.
TEST_F(PortError, AProgramThatHasThePortOpenIsNamed) {
  StartUnit();
  posix_spawn_file_actions_t actions;
  ASSERT_EQ(::posix_spawn_file_actions_init(&actions), 0);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, config.Entry(kCom).c_str(),
                                     O_RDWR | O_NOCTTY, 0);
  char sleepName[] = "sleep";
  char seconds[] = "60";
  char* const argv[] = {sleepName, seconds, nullptr};
  pid_t holder = -1;
  const int spawned = ::posix_spawnp(&holder, "sleep", &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);
  // The port is taken once sleep runs under its own name.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::string name;
  while (name != "sleep" && std::chrono::steady_clock::now() < deadline) {
    std::ifstream comm("/proc/" + std::to_string(holder) + "/comm");
    std::getline(comm, name);
  }
  form->ComboBox1->SetItemIndex(kCom - 1);
  CheckFailsWith("sleep（PID " + std::to_string(holder) + "）が使用中です：" +
                 config.Entry(kCom).string() + "（そのプログラムを終了してください）");

  ::kill(holder, SIGTERM);
  ::waitpid(holder, nullptr, 0);
  form->CheckBtn->Click();
  EXPECT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
  EXPECT_EQ(Received(), (std::vector<std::string>{"?", "U?", "V?"}));
}

// Root opens any device, so as root this test runs itself again as nobody against the
// unit's pseudo-terminal, which is root's and closed to others like a tty outside dialout.
TEST_F(PortError, AUserWithoutRightsIsToldToJoinDialout) {
  if (geteuid() != 0) {
    std::string device;
    if (const char* locked = std::getenv(kLockedDeviceVariable)) {
      device = locked;
    } else {
      device = (config.Path() / "locked-port").string();
      std::ofstream(device) << "x";
      ASSERT_EQ(::chmod(device.c_str(), 0), 0);
    }
    LinkEntry(device);
    form->ComboBox1->SetItemIndex(kCom - 1);
    CheckFailsWith(kNoPermission + config.Entry(kCom).string() + kJoinDialout);
    return;
  }

  const std::string device = [&] {
    StartUnit();
    return fs::read_symlink(config.Entry(kCom)).string();
  }();
  ASSERT_FALSE(device.empty());
  ASSERT_EQ(::chmod(device.c_str(), 0600), 0);
  const fs::path log = config.Path() / "plain-user.log";
  const std::string filter =
      std::string("--gtest_filter=") +
      testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
      testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) ::_exit(125);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::setenv(kLockedDeviceVariable, device.c_str(), 1);
    ::setenv("HOME", "/nonexistent", 1);
    ::unsetenv("XDG_RUNTIME_DIR");  // root's, and closed to the plain user
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(124);
    }
    char* const argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                          nullptr};
    ::execv(self.c_str(), argv);
    ::_exit(126);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::stringstream output;
  output << std::ifstream(log).rdbuf();
  ASSERT_TRUE(WIFEXITED(status)) << output.str();
  if (WEXITSTATUS(status) == 126) GTEST_SKIP() << "a plain user cannot run " << self << " here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << output.str();
  EXPECT_NE(output.str().find("[  PASSED  ] 1 test."), std::string::npos) << output.str();

  // The unit itself was fine all along: root's window reaches it.
  form->ComboBox1->SetItemIndex(kCom - 1);
  form->CheckBtn->Click();
  EXPECT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
}

}  // namespace
}  // namespace e2e
