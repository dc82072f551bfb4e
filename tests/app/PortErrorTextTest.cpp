/*
 * Checks the one-line Japanese message for a serial port that cannot be opened or refuses its
 * settings. A table of hand-built problems goes through PortProblemText, and each row lists what
 * the text must and must not contain, so these cases need no device. One more test lets a driver
 * fail on a dangling port-map link, which covers the step from the driver to the problem record.
 */
#include "PortErrorText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Failure = TSerialDriver::TOpenFailure;

// says needs at least one entry, because the test takes its front() unasked. An omitted never
// forbids nothing.
struct Case {
  const char* name;
  PortProblem problem;
  std::vector<std::string> says;     // each must appear in the text; the first leads it
  std::vector<std::string> never{};  // advice or names that would be wrong here
};

// GoogleTest finds this through the namespace of Case and prints the row's name with it. Without
// it a failure would show the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// The strings must stay above kCases: objects at namespace scope are initialised in the order of
// their definition within a file, and the table copies these while it is built.
const std::string kDev = "/dev/ttyUSB0";
const std::string kLink = "/home/u/.config/nxr4cal/ports/COM3";

// Who may open /dev/ttyUSB0, reached through the port-map entry kLink.
PortProblem Refused(int error, std::string owner, std::string group, gid_t gid, mode_t mode,
                    bool inGroup, bool listedInGroup) {
  // The port-map entry, the by-id link and the device node are three different paths, so a text
  // that names the wrong one is caught.
  return {Failure::osOpen,
          kLink,
          "/dev/serial/by-id/usb-FTDI_FT232R-if00",
          error,
          {},
          serialport::DeviceAccess{kDev, std::move(owner), std::move(group), gid, mode, inGroup,
                                   listedInGroup}};
}

const std::string kNoPermission = "使用する権限がありません：" + kDev;
// Closes the bracket that the rows open before owner and mode, so the two parts must be changed
// together.
const std::string kAskTheAdmin = " ：管理者にアクセス権を設定してもらってください）";

// The refusal rows fix when joining a group is advised: it must not be root's, its mode bits must
// allow reading and writing, and the user must not be in it yet. Mode 0660 with group 20 and no
// membership gives the usermod command. Mode 0640, group 0 or existing membership gives owner and
// mode, for example crw-r-----, and points to the administrator. A user who is listed in the group
// but whose session lacks it is only told to log in again; with mode 0004 being listed does not
// help, and the administrator is named.
const Case kCases[] = {
    {"Missing", {Failure::osOpen, kDev, "", ENOENT}, {"装置がありません：" + kDev, "COM番号"}},
    {"DanglingPortMapLink",
     {Failure::osOpen, kLink, "/dev/ttyUSB7", ENOENT},
     {"割り当て先の装置がありません：" + kLink + " → /dev/ttyUSB7", "割り当てを直して"}},
    // The device is named, not the entry or the link between.
    {"NoPermissionOutsideDialout",
     Refused(EACCES, "root", "dialout", 20, S_IFCHR | 0660, false, false),
     {kNoPermission + "（dialoutグループに入ってください：sudo usermod -aG dialout $USER "
                      "のあと、ログインし直してください）"},
     {kLink, "by-id"}},
    {"NotPermittedOutsideAnotherGroup",
     Refused(EPERM, "root", "uucp", 10, S_IFCHR | 0660, false, false),
     {kNoPermission + "（uucpグループに入ってください：sudo usermod -aG uucp $USER "
                      "のあと、ログインし直してください）"},
     {"dialout"}},
    {"JoinedButNotLoggedInAgain",
     Refused(EACCES, "root", "dialout", 20, S_IFCHR | 0660, false, true),
     {kNoPermission + "（dialoutグループへの追加は、ログインし直すと有効になります）"},
     {"usermod"}},
    {"RootOnly",
     Refused(EACCES, "root", "root", 0, S_IFCHR | 0600, false, false),
     {kNoPermission + "（所有者 root、モード crw-------" + kAskTheAdmin},
     {"グループ"}},
    {"RootsGroupIsNotToBeJoined",
     Refused(EACCES, "root", "root", 0, S_IFCHR | 0660, false, false),
     {kNoPermission + "（所有者 root、モード crw-rw----" + kAskTheAdmin},
     {"グループ"}},
    {"GroupMayOnlyRead",
     Refused(EACCES, "root", "dialout", 20, S_IFCHR | 0640, false, false),
     {kNoPermission + "（所有者 root、モード crw-r-----" + kAskTheAdmin},
     {"グループ"}},
    {"InTheGroupAndRefusedAnyway",
     Refused(EACCES, "root", "dialout", 20, S_IFCHR | 0660, true, false),
     {kNoPermission + "（所有者 root、モード crw-rw----" + kAskTheAdmin},
     {"グループ"}},
    {"OwnFileOthersMayOnlyRead",
     Refused(EACCES, "u", "u", 1000, S_IFREG | 0004, false, true),
     {kNoPermission + "（所有者 u、モード -------r--" + kAskTheAdmin}},
    {"NoPermissionWithoutFacts",
     {Failure::osOpen, kLink, "", EACCES},
     {"使用する権限がありません：" + kLink + "（EACCES: Permission denied）"}},
    {"LockedByAnotherProgram",
     {Failure::osOpen, kDev, "", EWOULDBLOCK},
     {"ほかのプログラムが使用中です：" + kDev}},
    {"ExclusiveToAnotherProgram",
     {Failure::osOpen, kDev, "", EBUSY},
     {"ほかのプログラムが使用中です：" + kDev}},
    {"HeldByAProgramWeCanName",
     {Failure::osOpen, kDev, "", EBUSY, {{1234, "screen"}}},
     {"screen（PID 1234）が使用中です：" + kDev + "（そのプログラムを終了してください）"}},
    {"HeldBySeveralPrograms",
     {Failure::osOpen, kDev, "", EBUSY, {{1234, "screen"}, {99, "cat"}}},
     {"screen（PID 1234）などが使用中です：" + kDev}},
    {"NoDeviceBehindTheNode",
     {Failure::osOpen, kDev, "", ENXIO},
     {"装置がつながっていません：" + kDev}},
    {"NoDeviceDriver", {Failure::osOpen, kDev, "", ENODEV}, {"装置がつながっていません：" + kDev}},
    {"UartAbsent",
     {Failure::osOpen, "/dev/ttyS0", "", EIO},
     {"装置がつながっていません：/dev/ttyS0"}},
    {"OtherCauseInTheSystemsWords",
     {Failure::osOpen, "/dev/loop", "", ELOOP},
     {"開けません：/dev/loop", "ELOOP: Too many levels of symbolic links"}},
    {"AFolderIsNotASerialPort",
     {Failure::osOpen, "/tmp", "", EISDIR},
     {"シリアルポートではありません：/tmp（COM番号を確かめてください）"},
     {"EISDIR", "開けません"}},
    {"NoTerminalIsNotASerialPortWhoeverHoldsIt",
     {Failure::osOpen, "/dev/null", "", ENOTTY, {{1, "systemd"}, {99, "bash"}}},
     {"シリアルポートではありません：/dev/null（COM番号を確かめてください）"},
     {"systemd", "使用中"}},
    {"NoReasonGiven", {Failure::osOpen, kDev, "", 0}, {"開けません：" + kDev}},
    {"NotASerialPort",
     {Failure::osSettings, "/tmp/file", "", ENOTTY},
     {"シリアルポートではありません：/tmp/file"}},
    {"SettingsRefused", {Failure::osSettings, kDev, "", 0}, {"通信設定を受け付けません：" + kDev}},
    {"SettingsRefusedWithAReason",
     {Failure::osSettings, kDev, "", EINVAL},
     {"通信設定を受け付けません：" + kDev, "EINVAL"}},
};

class PortErrorText : public testing::TestWithParam<Case> {};

TEST_P(PortErrorText, NamesTheDeviceTheCauseAndTheRemedyOnOneLine) {
  const Case& c = GetParam();
  const std::string text = PortProblemText(c.problem);
  // The status line is narrow: the cause must be in view, before any long path.
  EXPECT_EQ(text.find(c.says.front()), 0u) << text;
  for (const auto& part : c.says)
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  // Catches advice that would mislead, such as usermod for a user who has already been added to
  // the group.
  for (const auto& part : c.never)
    EXPECT_EQ(text.find(part), std::string::npos) << part << " in " << text;
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Causes, PortErrorText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Causes that need different actions must not read alike.
TEST(PortErrorTextCauses, EachCauseReadsDifferently) {
  // A set drops repeated texts, so its size counts the different ones: six open errors and two
  // settings errors make 8, and two causes worded alike would give 7. EBUSY is left out because it
  // shares its wording with EWOULDBLOCK.
  std::set<std::string> texts;
  for (int error : {ENOENT, EACCES, EWOULDBLOCK, ENXIO, ELOOP, 0}) {
    texts.insert(PortProblemText({Failure::osOpen, kDev, "", error}));
  }
  texts.insert(PortProblemText({Failure::osSettings, kDev, "", ENOTTY}));
  texts.insert(PortProblemText({Failure::osSettings, kDev, "", 0}));
  EXPECT_EQ(texts.size(), 8u);
}

TEST(PortErrorTextCauses, APortMapLinkIsShownUnderTheHomeFolderWithItsTarget) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path home = fs::temp_directory_path() / ("nxr4-home-" + std::to_string(getpid()));
  fs::create_directories(home / ".config" / "nxr4cal" / "ports");
  // A link may be made without its target. Opening it then gives ENOENT, while the target's name
  // can still be read from the link.
  fs::create_symlink("/dev/nxr4-no-such-device", home / ".config" / "nxr4cal" / "ports" / "COM5");
  // Both values are copied before the environment changes, as setenv may invalidate what getenv
  // returned. The savedConfig pointer is later only tested for null.
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfigValue = savedConfig ? savedConfig : "";
  setenv("HOME", home.c_str(), 1);
  // By the XDG convention this variable takes precedence over .config in the home folder, so the
  // driver could look elsewhere if it stayed set.
  unsetenv("XDG_CONFIG_HOME");

  TSerialDriver driver(nullptr);
  driver.SetPort(5);
  EXPECT_FALSE(driver.Connect());
  // Taken while the faked home and its link still exist, since the shortened path and the link
  // target depend on them.
  const PortProblem problem = PortProblemOf(driver);

  // The environment belongs to the whole process, so later tests would otherwise see the throwaway
  // home.
  setenv("HOME", savedHome.c_str(), 1);
  if (savedConfig) setenv("XDG_CONFIG_HOME", savedConfigValue.c_str(), 1);
  fs::remove_all(home);
  EXPECT_EQ(problem.stage, Failure::osOpen);
  EXPECT_EQ(problem.device, "~/.config/nxr4cal/ports/COM5");
  EXPECT_EQ(problem.linkTarget, "/dev/nxr4-no-such-device");
  EXPECT_EQ(problem.error, ENOENT);
}

TEST(PortErrorTextCauses, NothingToSayWhenNothingFailed) {
  // A default problem means that nothing failed and must give no text at all, not the general
  // message for an unknown cause.
  EXPECT_EQ(PortProblemText({}), "");
}

}  // namespace
