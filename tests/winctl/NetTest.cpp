// nxr4ctl.exe through Winsock to ser2net on 127.0.0.1 in front of nxr4-sim: the same URLs
// as on Linux, a read in both of the server's modes and a port nobody listens on; and
// servers that send without end, against which its memory stays that of a normal check.
#include <chrono>
#include <fstream>
#include <thread>

#include "HostileServer.h"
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

using nettest::HostileServer;
using Kind = HostileServer::Kind;

// Above a normal check's peak: the held bytes are 8 KiB; the rest is Wine's own noise.
constexpr long kMarginKb = 4 * 1024;

struct Sampled {
  Outcome outcome;
  long peakKb = -1;  // -1: the Windows process was never seen
};

// The Windows program is no child of the test (Wine starts it), so its peak resident size
// is its VmHWM, read every 2 ms until it ends; the last reading is its peak, or just under.
long PeakOf(pid_t pid) {
  long peak = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool seen = false;
    for (std::string line; std::getline(status, line);) {
      if (!line.starts_with("VmHWM:")) continue;
      peak = std::max(peak, std::stol(line.substr(6)));
      seen = true;
    }
    if (!seen) break;  // ended, or a zombie without memory
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return peak;
}

class ExeAgainstHostileServers : public WinCtlTest {
 protected:
  Sampled RunSampled(const Lines& args) {
    ExeProcess exe(prefix_, args);
    Sampled s;
    const pid_t pid = exe.WindowsPid();
    std::jthread sampler;
    if (pid > 0) sampler = std::jthread([&s, pid] { s.peakKb = PeakOf(pid); });
    s.outcome = exe.Finish();
    if (sampler.joinable()) sampler.join();
    return s;
  }
};

struct HostileCase {
  const char* name;
  Kind kind;
  bool rfc2217;
  bool agreeFirst;
  int status;
  const char* words;  // in standard error, right after the URL
};

// One normal check, then each hostile server in turn, in one prefix: Wine's start is the
// slow part.
TEST_F(ExeAgainstHostileServers, KeepTheMemoryOfANormalCheckAndEndInWordsNamingTheUrl) {
  const std::string device = StartSim({"--detail", "W219"}, 12);
  ASSERT_FALSE(device.empty());
  Sampled normal;
  {
    const nettest::Ser2Net good(scratch_.Path() / "ser2net", device);
    // The measured line is the record's second, as the hostile runs' are later ones: all
    // link theirs to the one before, and so all load bcrypt.dll.
    ASSERT_EQ(Run({"--port", good.Rfc2217Url(), "check"}).status, 0);
    normal = RunSampled({"--port", good.Rfc2217Url(), "check"});
  }
  ASSERT_EQ(normal.outcome.status, 0) << Show(normal.outcome);
  ASSERT_GT(normal.peakKb, 0);
  const HostileCase cases[] = {
      {"ff_run", Kind::FfRun, true, false, 3,
       " took the connection but never agreed to RFC 2217 within 2 s"},
      {"tcp_ff_run", Kind::FfRun, false, false, 1, ": the server sent more than 8192 bytes"},
      {"endless_subnegotiation", Kind::EndlessSubnegotiation, true, false, 3,
       ": the server sent a malformed Telnet sequence"},
      {"endless_options", Kind::EndlessOptions, true, false, 3,
       ": the server sent a malformed Telnet sequence"},
      {"flood_after_negotiation", Kind::Letters, true, true, 1,
       ": the server sent more than 8192 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostileServer server(c.kind, c.agreeFirst);
    const std::string url = server.Url(c.rfc2217);
    // A run that ends before the sampler first reads it is run again (a loaded machine):
    // its memory is what the test is about.
    Sampled s;
    long long ms = 0;
    for (int attempt = 0; attempt < 3 && s.peakKb <= 0; ++attempt) {
      const auto start = std::chrono::steady_clock::now();
      s = RunSampled({"--port", url, "check"});
      ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
               .count();
    }
    EXPECT_EQ(s.outcome.status, c.status) << Show(s.outcome);
    EXPECT_NE(s.outcome.err.find(url + c.words), std::string::npos) << Show(s.outcome);
    ASSERT_GT(s.peakKb, 0) << "nxr4ctl.exe was never seen running";
    EXPECT_LE(s.peakKb, normal.peakKb + kMarginKb)
        << "a normal check peaked at " << normal.peakKb << " KB";
    // Wine's start, then at most the 2 s negotiation.
    EXPECT_LT(ms, 20000);
    RecordProperty(std::string(c.name) + "_peak_kb", std::to_string(s.peakKb));
    RecordProperty(std::string(c.name) + "_ms", std::to_string(ms));
  }
  RecordProperty("normal_peak_kb", std::to_string(normal.peakKb));
}

}  // namespace
}  // namespace winctl
