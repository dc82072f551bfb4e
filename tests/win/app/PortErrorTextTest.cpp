// The status line's words for a port that did not open, in Japanese and in English.
#include "PortErrorText.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <string>

#include "ComMap.h"
#include "Translate.h"
#include "TranslationTable.h"
#include "Utf16.h"

namespace {

using Failure = TSerialDriver::TOpenFailure;

PortProblem Problem(Failure::TStage stage, int error, const std::string& device = R"(\\.\COM7)") {
  PortProblem p;
  p.stage = stage;
  p.device = device;
  p.error = error;
  return p;
}

// A COM name the port map gave a device server: the device is the URL.
PortProblem NetProblem(serialport::NetProblem net, const std::string& words = "") {
  PortProblem p = Problem(Failure::osOpen, WSAECONNREFUSED, "rfc2217://10.1.2.3:4001");
  p.net = net;
  p.netWords = words;
  return p;
}

struct Case {
  PortProblem problem;
  std::string japanese;
  std::string english;
};

std::string Words(int error) {
  return "error " + std::to_string(error) + ": " + nxr4::SystemWords(static_cast<DWORD>(error));
}

std::vector<Case> Cases() {
  const std::string noSuchPort =
      "装置がありません：COM7（ケーブルとデバイスマネージャーのCOM番号を確かめてください）";
  const std::string noSuchPortEn =
      "no such device: COM7 (check the cable and Device Manager's COM number)";
  const std::string gone =
      "装置がつながっていません：COM7（アダプターをつなぎ直し、COM番号を確かめてください）";
  const std::string goneEn = "no device connected: COM7 (replug the adapter, check the COM number)";
  const std::string refused = "通信設定を受け付けません：COM7（速度を変えてみてください）";
  const std::string refusedEn = "port settings refused: COM7 (try another speed)";
  const std::string notSerial = "シリアルポートではありません：COM7（COM番号を確かめてください）";
  const std::string notSerialEn = "not a serial port: COM7 (check the COM port)";
  return {
      {Problem(Failure::osNone, 0), "", ""},
      {Problem(Failure::osOpen, ERROR_FILE_NOT_FOUND), noSuchPort, noSuchPortEn},
      {Problem(Failure::osOpen, ERROR_PATH_NOT_FOUND), noSuchPort, noSuchPortEn},
      {Problem(Failure::osOpen, ERROR_SHARING_VIOLATION),
       "ほかのプログラムが使用中です：COM7（そのプログラムを終了してください）",
       "in use by another program: COM7 (quit that program)"},
      {Problem(Failure::osOpen, ERROR_ACCESS_DENIED),
       "アクセスが拒否されました：COM7（使用中のプログラムを終了するか、管理者に確かめてください）",
       "access denied: COM7 (quit the program that uses it, or ask the administrator)"},
      {Problem(Failure::osOpen, ERROR_DEVICE_REMOVED), gone, goneEn},
      {Problem(Failure::osOpen, ERROR_GEN_FAILURE), gone, goneEn},
      {Problem(Failure::osOpen, ERROR_OPERATION_ABORTED), gone, goneEn},
      {Problem(Failure::osOpen, 0), "開けません：COM7", "cannot open: COM7"},
      {Problem(Failure::osOpen, ERROR_INVALID_NAME), "開けません：COM7（" + Words(123) + "）",
       "cannot open: COM7 (" + Words(123) + ")"},
      {Problem(Failure::osSettings, ERROR_INVALID_FUNCTION), notSerial, notSerialEn},
      {Problem(Failure::osSettings, ERROR_NOT_SUPPORTED), notSerial, notSerialEn},
      {Problem(Failure::osSettings, ERROR_INVALID_PARAMETER), refused, refusedEn},
      {Problem(Failure::osSettings, 0), refused, refusedEn},
      {Problem(Failure::osSettings, ERROR_DEVICE_NOT_CONNECTED), gone, goneEn},
      // The same error means another thing at the other stage.
      {Problem(Failure::osSettings, ERROR_ACCESS_DENIED),
       "通信設定を受け付けません：COM7（" + Words(5) + "）",
       "port settings refused: COM7 (" + Words(5) + ")"},
      // Ports from 10 up, and a device path that is no COM name, named as Windows has them.
      {Problem(Failure::osOpen, ERROR_SHARING_VIOLATION, R"(\\.\COM12)"),
       "ほかのプログラムが使用中です：COM12（そのプログラムを終了してください）",
       "in use by another program: COM12 (quit that program)"},
      {Problem(Failure::osOpen, ERROR_FILE_NOT_FOUND, R"(\\.\CNCA0)"),
       R"(装置がありません：\\.\CNCA0（ケーブルとデバイスマネージャーのCOM番号を確かめてください）)",
       R"(no such device: \\.\CNCA0 (check the cable and Device Manager's COM number))"},
      // A device server's URL first, and the server's or the resolver's words where there are.
      {NetProblem(serialport::NetProblem::Refused),
       "接続を拒否されました：rfc2217://10.1.2.3:4001（サーバーとポート番号を確かめてください）",
       "connection refused: rfc2217://10.1.2.3:4001 (check the server and the port)"},
      {NetProblem(serialport::NetProblem::UnknownHost, "No such host is known"),
       "ホストが見つかりません：rfc2217://10.1.2.3:4001（No such host is known）",
       "unknown host: rfc2217://10.1.2.3:4001 (No such host is known)"},
      {NetProblem(serialport::NetProblem::InUse),
       "ほかのクライアントが使用中です：rfc2217://10.1.2.3:4001",
       "another client is using rfc2217://10.1.2.3:4001"},
      // A path holding a marker is no marker.
      {Problem(Failure::osOpen, 0, R"(\\.\%2)"), R"(開けません：\\.\%2)", R"(cannot open: \\.\%2)"},
  };
}

class PortErrorTextTest : public ::testing::Test {
 protected:
  void TearDown() override { fw::SetTranslator(nullptr); }
  static void UseEnglish() {
    fw::SetTranslator([](const char* context, const char* source) {
      const char* english = app::FindTranslation(app::EnglishTexts(), context, source);
      return std::string(english != nullptr ? english : source);
    });
  }
};

TEST_F(PortErrorTextTest, EachCauseWithWhatToDoOnWindowsInJapanese) {
  for (const Case& c : Cases())
    EXPECT_EQ(PortProblemText(c.problem), c.japanese) << c.problem.stage << " " << c.problem.error;
}

TEST_F(PortErrorTextTest, EachCauseWithWhatToDoOnWindowsInEnglish) {
  UseEnglish();
  for (const Case& c : Cases())
    EXPECT_EQ(PortProblemText(c.problem), c.english) << c.problem.stage << " " << c.problem.error;
}

// From a real Connect of the driver, as the connection check puts it into the status line.
TEST_F(PortErrorTextTest, ALastFailedConnectAsTheDriverReportsIt) {
  const struct {
    int port;
    std::string text;
  } cases[] = {
      {COM_MISSING, "装置がありません：COM" + std::to_string(COM_MISSING) +
                        "（ケーブルとデバイスマネージャーのCOM番号を確かめてください）"},
      // A folder: Windows refuses it as it refuses a port another program holds.
      {COM_REFUSED, "アクセスが拒否されました：COM" + std::to_string(COM_REFUSED) +
                        "（使用中のプログラムを終了するか、管理者に確かめてください）"},
  };
  for (const auto& c : cases) {
    TSerialDriver driver(nullptr);
    driver.SetPort(static_cast<std::uint8_t>(c.port));
    ASSERT_FALSE(driver.Connect()) << c.port;
    EXPECT_EQ(PortProblemText(PortProblemOf(driver)), c.text) << driver.LastOpenFailure().Error;
    EXPECT_EQ(PortProblemOf(driver).device, R"(\\.\COM)" + std::to_string(c.port));
  }
}

// COM244 of the prefix's port map, a number no other test uses, leads where nobody listens.
TEST_F(PortErrorTextTest, AMappedComNameWithNoServerThereNamesTheUrl) {
  constexpr unsigned kCom = 244;
  const std::string url = "rfc2217://127.0.0.1:1";
  ASSERT_EQ(portmap::WriteEntry(kCom, url), ERROR_SUCCESS);
  TSerialDriver driver(nullptr);
  driver.SetPort(kCom);
  const bool connected = driver.Connect();
  portmap::RemoveEntry(kCom);
  ASSERT_FALSE(connected);
  const PortProblem problem = PortProblemOf(driver);
  EXPECT_EQ(problem.device, url);
  EXPECT_EQ(problem.net, serialport::NetProblem::Refused);
  const std::string text = PortProblemText(problem);
  EXPECT_NE(text.find(url), std::string::npos) << text;
  EXPECT_EQ(text.find("COM244"), std::string::npos) << text;
}

}  // namespace
