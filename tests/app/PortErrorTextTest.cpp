#include "PortErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace {

using Failure = TSerialDriver::TOpenFailure;

struct Case {
  const char* name;
  PortProblem problem;
  std::vector<std::string> says;  // each must appear in the text
};

const std::string kDev = "/dev/ttyUSB0";
const std::string kLink = "/home/u/.config/nxr4cal/ports/COM3";

const Case kCases[] = {
    {"Missing", {Failure::osOpen, kDev, "", ENOENT}, {kDev, "がありません", "COM番号"}},
    {"DanglingPortMapLink",
     {Failure::osOpen, kLink, "/dev/ttyUSB7", ENOENT},
     {kLink, "/dev/ttyUSB7", "がありません", "割り当て"}},
    {"NoPermission",
     {Failure::osOpen, kDev, "", EACCES},
     {kDev, "権限", "dialout", "sudo usermod -aG dialout $USER", "ログインし直して"}},
    {"NotPermitted",
     {Failure::osOpen, kDev, "", EPERM},
     {kDev, "権限", "sudo usermod -aG dialout $USER"}},
    {"LockedByAnotherProgram",
     {Failure::osOpen, kDev, "", EWOULDBLOCK},
     {kDev, "ほかのプログラムが使っています"}},
    {"ExclusiveToAnotherProgram",
     {Failure::osOpen, kDev, "", EBUSY},
     {kDev, "ほかのプログラムが使っています"}},
    {"NoDeviceBehindTheNode",
     {Failure::osOpen, kDev, "", ENXIO},
     {kDev, "装置がつながっていません"}},
    {"NoDeviceDriver", {Failure::osOpen, kDev, "", ENODEV}, {kDev, "装置がつながっていません"}},
    {"UartAbsent",
     {Failure::osOpen, "/dev/ttyS0", "", EIO},
     {"/dev/ttyS0", "装置がつながっていません"}},
    {"OtherCauseInTheSystemsWords",
     {Failure::osOpen, "/tmp", "", EISDIR},
     {"/tmp", "EISDIR", "Is a directory"}},
    {"NoReasonGiven", {Failure::osOpen, kDev, "", 0}, {kDev, "開けません"}},
    {"NotASerialPort",
     {Failure::osSettings, "/tmp/file", "", ENOTTY},
     {"/tmp/file", "シリアルポートではありません"}},
    {"SettingsRefused", {Failure::osSettings, kDev, "", 0}, {kDev, "通信設定を受け付けません"}},
    {"SettingsRefusedWithAReason",
     {Failure::osSettings, kDev, "", EINVAL},
     {kDev, "通信設定を受け付けません", "EINVAL"}},
};

class PortErrorText : public testing::TestWithParam<Case> {};

TEST_P(PortErrorText, NamesTheDeviceTheCauseAndTheRemedyOnOneLine) {
  const Case& c = GetParam();
  const std::string text = PortProblemText(c.problem);
  for (const auto& part : c.says)
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Causes, PortErrorText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Causes that need different actions must not read alike.
TEST(PortErrorTextCauses, EachCauseReadsDifferently) {
  std::set<std::string> texts;
  for (int error : {ENOENT, EACCES, EWOULDBLOCK, ENXIO, EISDIR, 0}) {
    texts.insert(PortProblemText({Failure::osOpen, kDev, "", error}));
  }
  texts.insert(PortProblemText({Failure::osSettings, kDev, "", ENOTTY}));
  texts.insert(PortProblemText({Failure::osSettings, kDev, "", 0}));
  EXPECT_EQ(texts.size(), 8u);
}

TEST(PortErrorTextCauses, NothingToSayWhenNothingFailed) {
  EXPECT_EQ(PortProblemText({}), "");
}

}  // namespace
