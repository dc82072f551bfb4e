// Ports that do not open, as a Linux user meets them: the status line keeps its fixed text
// and then says which device and why, and the window stays ready for another try.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Child.h"
#include "E2eFixture.h"
#include "Native.h"
#include "SerialDrv.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kCannotOpen = "COMポートが開けません ... ";
const std::string kNoPermission = "使用する権限がありません：";
const std::string kAskTheAdmin = " ：管理者にアクセス権を設定してもらってください）";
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
    EXPECT_EQ(fw::WidgetOf(form->Edit3)->toolTip().toStdString(), Status());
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

// /dev/null, held open by many programs, and a folder are no serial ports either: nobody
// is blamed for holding them.
TEST_F(PortError, WhatIsNoTerminalIsNotASerialPort) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  for (const fs::path& target : {fs::path("/dev/null"), config.Path()}) {
    std::error_code ec;
    fs::remove(config.Entry(kCom), ec);
    LinkEntry(target);
    form->ComboBox1->SetItemIndex(kCom - 1);
    CheckFailsWith("シリアルポートではありません：" + config.Entry(kCom).string() +
                   "（COM番号を確かめてください）");
  }
  ::close(null);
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
  testsupport::Options sleeper;
  sleeper.argv = {"sleep", "60"};
  sleeper.in = testsupport::Stream::kFile;
  sleeper.inFile = config.Entry(kCom);
  sleeper.out = sleeper.err = testsupport::Stream::kInherit;
  testsupport::Child sleep(std::move(sleeper));
  const pid_t holder = sleep.Pid();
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

  sleep.End();
  form->CheckBtn->Click();
  EXPECT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
  EXPECT_EQ(Received(), (std::vector<std::string>{"?", "U?", "V?"}));
}

// Who may use a device decides the remedy: join its group, or ask who can change it.
struct RightsCase {
  const char* name;
  const char* group;  // the device's group
  mode_t mode;
  std::string remedy;
};

const RightsCase kRights[] = {
    {"Dialout", "dialout", 0660,
     "（dialoutグループに入ってください：sudo usermod -aG dialout $USER "
     "のあと、ログインし直してください）"},
    {"AnotherGroup", "uucp", 0660,
     "（uucpグループに入ってください：sudo usermod -aG uucp $USER "
     "のあと、ログインし直してください）"},
    {"RootOnly", "root", 0600, "（所有者 root、モード crw-------" + kAskTheAdmin},
};

void PrintTo(const RightsCase& c, std::ostream* out) {
  *out << c.name;
}

class PortRights : public PortError, public testing::WithParamInterface<RightsCase> {};

// Root opens any device, so as root this test runs itself again as nobody against the
// unit's pseudo-terminal, given to the row's group and mode. The text names the device the
// port-map entry leads to, not the entry.
TEST_P(PortRights, AUserWithoutRightsIsToldWhatToDo) {
  const RightsCase& c = GetParam();
  if (geteuid() != 0) {
    if (const char* locked = std::getenv(kLockedDeviceVariable)) {
      LinkEntry(locked);
      form->ComboBox1->SetItemIndex(kCom - 1);
      CheckFailsWith(kNoPermission + locked + c.remedy);
      return;
    }
    // Not root: a file of our own that nobody may open stands for a device of root's.
    if (std::string(c.group) != "root") GTEST_SKIP() << "giving a device to a group needs root";
    const fs::path file = config.Path() / "locked-port";
    std::ofstream(file) << "x";
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    LinkEntry(file);
    form->ComboBox1->SetItemIndex(kCom - 1);
    const passwd* me = ::getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    CheckFailsWith(kNoPermission + fs::canonical(file).string() + "（所有者 " + me->pw_name +
                   "、モード ----------" + kAskTheAdmin);
    return;
  }

  const group* deviceGroup = ::getgrnam(c.group);
  if (deviceGroup == nullptr) GTEST_SKIP() << "no group " << c.group << " here";
  const std::string device = [&] {
    StartUnit();
    return fs::canonical(config.Entry(kCom)).string();
  }();
  ASSERT_FALSE(device.empty());
  ASSERT_EQ(::chown(device.c_str(), 0, deviceGroup->gr_gid), 0);
  ASSERT_EQ(::chmod(device.c_str(), c.mode), 0);
  const fs::path log = config.Path() / "plain-user.log";
  const std::string filter =
      std::string("--gtest_filter=") +
      testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
      testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // Root's runtime folder is closed to the plain user, and without one Qt makes
  // runtime-nobody in the temporary folder, where nothing would remove it.
  const fs::path runtime = config.Path() / "runtime-nobody";
  fs::create_directory(runtime);
  ASSERT_EQ(::chown(runtime.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);

  const int status = testsupport::InFork(
      [&] {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) return 125;
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::setenv(kLockedDeviceVariable, device.c_str(), 1);
        ::setenv("HOME", "/nonexistent", 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
          return 124;
        char* const argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                              nullptr};
        ::execv(self.c_str(), argv);
        return 126;
      },
      std::chrono::seconds(60));
  std::stringstream output;
  output << std::ifstream(log).rdbuf();
  if (status == 126) GTEST_SKIP() << "a plain user cannot run " << self << " here";
  EXPECT_EQ(status, 0) << output.str();
  EXPECT_NE(output.str().find("[  PASSED  ] 1 test."), std::string::npos) << output.str();

  // The unit itself was fine all along: root's window reaches it.
  form->ComboBox1->SetItemIndex(kCom - 1);
  form->CheckBtn->Click();
  EXPECT_EQ(Status(), "NXR4 ユニット接続確認できました : S100");
}

INSTANTIATE_TEST_SUITE_P(Rights, PortRights, testing::ValuesIn(kRights),
                         [](const testing::TestParamInfo<RightsCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
