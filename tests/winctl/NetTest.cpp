// nxr4ctl.exe through Winsock to ser2net on 127.0.0.1 in front of nxr4-sim: the same URLs
// as on Linux, a read in both of the server's modes and a port nobody listens on.
#include "Ser2Net.h"
#include "WineCtl.h"

namespace winctl {
namespace {

class ExeOnTheNetwork : public WinCtlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExeOnTheNetwork, ReadsTheSettingsThroughTheServer) {
  const std::string device = StartSim({"--detail", "W219", "--full-scale", "12345"}, 12);
  ASSERT_FALSE(device.empty());
  const nettest::Ser2Net server(scratch_.Path() / "ser2net", device);
  const std::string url = GetParam() ? server.Rfc2217Url() : server.TcpUrl();
  const Outcome o = Run({"--json", "--port", url, "read"});
  ASSERT_EQ(o.status, 0) << Show(o);
  const auto json = JsonOf(o.out);
  EXPECT_EQ(json["port"], url);
  EXPECT_EQ(json["device"], url);
  EXPECT_EQ(json["detail"], "W219");
  EXPECT_EQ(json["full_scale"], "012345");
  EXPECT_EQ(ToolLines(SimTrace(12)), (Lines{"?", "U?", "V?", "DP?", "F?", "D?"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, ExeOnTheNetwork, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "rfc2217" : "tcp"; });

TEST_F(WinCtlTest, ARefusedUrlIsToldInWordsWithExit3) {
  const std::string url = "rfc2217://127.0.0.1:" + std::to_string(nettest::FreePort());
  const Outcome o = Run({"--port", url, "check"});
  EXPECT_EQ(o.status, 3) << Show(o);
  EXPECT_NE(o.err.find(url + " refused the connection"), std::string::npos) << Show(o);
}

}  // namespace
}  // namespace winctl
