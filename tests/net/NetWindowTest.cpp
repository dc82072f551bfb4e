// The window's five operations on COM3 mapped to a unit behind ser2net, and a mapped URL
// that fails, as the status line tells it.
#include <filesystem>
#include <memory>

#include "E2eFixture.h"
#include "Ser2Net.h"
#include "SerialDrv.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The parameter chooses the way to the unit: true maps COM3 to the RFC 2217 URL, false to the raw
// TCP one.
class NetWindow : public E2eTest, public testing::WithParamInterface<bool> {
 protected:
  ~NetWindow() override {
    form.reset();  // the connection goes before the server
    server.reset();
  }
  // The unit on COM9 of the map, ser2net in front of it, and COM3 mapped to its URL.
  void Serve() {
    unit = std::make_unique<simtest::SimProcess>(
        config.Path(), std::vector<std::string>{"--com", "9", "--calibration-time", "100",
                                                "--trace", (config.Path() / "trace.txt").string()});
    // The device must be up before ser2net is given its path.
    const std::string device = unit->WaitReady();
    ASSERT_FALSE(device.empty());
    // The map entry is a symlink, so ser2net gets the device path it points to.
    server = std::make_unique<nettest::Ser2Net>(config.Path() / "ser2net",
                                                fs::read_symlink(config.Entry(9)).string());
    MapTo(GetParam() ? server->Rfc2217Url() : server->TcpUrl());
  }
  void MapTo(const std::string& url) {
    // The link's target is the URL text itself; a symlink may point to something that is no file.
    fs::create_directories(config.Entry(kCom).parent_path());
    fs::create_symlink(url, config.Entry(kCom));
  }

  std::unique_ptr<nettest::Ser2Net> server;
};

TEST_P(NetWindow, RunsTheFiveOperationsThroughAMappedComName) {
  Serve();
  Connect();
  form->Edit2->SetText("250000");
  form->ComboBox3->SetItemIndex(4);
  form->ComboBox4->SetItemIndex(7);
  form->Button1->Click();
  EXPECT_EQ(Status(), "設定書き換え完了 ...");
  // Emptied so that the 250000 checked below can only come from the reading, not from what was
  // typed above.
  form->Edit2->SetText("");
  form->Button2->Click();
  EXPECT_EQ(Status(), "設定読出し完了 ...");
  EXPECT_EQ(form->Edit2->Text(), "250000");
  form->Cal_Zero_Btn->Click();
  EXPECT_EQ(Status(), "ゼロ校正完了 ...");
  form->Edit1->SetText("+100000");
  form->CalBtn->Click();
  EXPECT_EQ(Status(), "荷重校正完了 ... ");
  EXPECT_EQ(State(), kConnected);
  // What the unit received, in order. CFG74250000 carries the 7 and the 4 chosen in the boxes,
  // then the 250000 typed.
  const std::vector<std::string> expected = {"?",   "U?",  "V?",       "SON", "CFG74250000",
                                             "DP?", "F?",  "D?",       "SON", "CZ",
                                             "D?",  "SON", "CL+100000"};
  EXPECT_EQ(Received(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, NetWindow, testing::Bool(),
                         [](const auto& info) { return info.param ? "rfc2217" : "tcp"; });

// A TEST_F has no parameter, so tests here must not call Serve, which asks for it; they call MapTo
// themselves.
class NetWindowFailure : public NetWindow {};

TEST_F(NetWindowFailure, AClosedPortIsToldWithItsUrlAndTheWindowStaysReady) {
  // FreePort has let go of the number again, so a connection to it is refused.
  const std::string url = "rfc2217://127.0.0.1:" + std::to_string(nettest::FreePort());
  MapTo(url);
  form->ComboBox1->SetItemIndex(kCom - 1);
  form->CheckBtn->Click();
  EXPECT_EQ(Status(), "COMポートが開けません ... 接続を拒否されました：" + url +
                          "（サーバーとポート番号を確かめてください）");
  EXPECT_EQ(State(), kNotConnected);
  EXPECT_EQ(CommPort, nullptr);
}

}  // namespace
}  // namespace e2e
