// nxr4cal.exe reaching a unit behind ser2net by the COM name the user's port map gives it:
// the connection check and a settings read in the window, as on a port of the machine.
#include <filesystem>
#include <fstream>

#include "Ser2Net.h"
#include "ToolWindow.h"

namespace winwin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kMapped = 7;
constexpr int kBehindServer = 13;

class MappedPort : public ToolWindow {
 protected:
  MappedPort() {
    // The prefix's hives are links to the build's, which Wine would rewrite in place: the
    // entry written here must stay in this test's registry.
    for (const char* hive : {"system.reg", "user.reg", "userdef.reg"}) {
      const fs::path file = desktop.Prefix() / hive;
      const fs::path copy = desktop.Prefix() / (std::string(hive) + ".own");
      fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
      fs::rename(copy, file);
    }
  }

  // The unit's pty behind ser2net, and no COM port of the prefix.
  void Serve(const Lines& unit) {
    StartUnit(unit, kBehindServer);
    const fs::path pty = fs::read_symlink(desktop.DosDevice(kBehindServer));
    fs::remove(desktop.DosDevice(kBehindServer));
    server = std::make_unique<nettest::Ser2Net>(desktop.Scratch() / "ser2net", pty.string());
  }

  // What nxr4ctl.exe map writes, written with Wine's reg as an administrator would.
  void Map(int com, const std::string& url) {
    WinProgram reg(desktop, {"reg", "add", R"(HKCU\Software\nxr4cal\Ports)", "/v",
                             "COM" + std::to_string(com), "/t", "REG_SZ", "/d", url, "/f"});
    ASSERT_EQ(reg.Wait(60s), 0) << reg.Out() << reg.Err();
  }

  std::unique_ptr<nettest::Ser2Net> server;
};

TEST_F(MappedPort, CheckAndSettingsReadGoThroughTheServer) {
  Serve({"--detail", "N219", "--decimal-point", "3", "--rate", "A", "--full-scale", "123456"});
  Map(kMapped, server->Rfc2217Url());
  Start();
  ASSERT_TRUE(Ask({"select", Handle("ComboBox1"), kMapped - 1})["ok"].get<bool>());
  Click("CheckBtn");
  ASSERT_TRUE(AwaitStatus("NXR4 ユニット接続確認できました : N219"));
  EXPECT_EQ(State(), kConnected);
  Click("Button2");
  ASSERT_TRUE(AwaitStatus("設定読出し完了 ..."));
  EXPECT_EQ(Read("Edit2")["text"], "123456");
  EXPECT_EQ(Read("ComboBox3")["text"], "100.000");
  EXPECT_EQ(Read("ComboBox4")["text"], "960Hz");
  EXPECT_EQ(Received(kBehindServer), (Lines{"?", "U?", "V?", "DP?", "F?", "D?"}));

  // The record names the COM name and the server it led to.
  std::ifstream in(desktop.LocalAppData() / "nxr4cal" / "records.jsonl");
  std::string last;
  for (std::string line; std::getline(in, line);) last = line;
  const Json record = Json::parse(last, nullptr, false);
  ASSERT_TRUE(record.is_object()) << last;
  EXPECT_EQ(record["port"], "COM7");
  EXPECT_EQ(record["device"], server->Rfc2217Url());
}

}  // namespace
}  // namespace winwin
