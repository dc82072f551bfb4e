// nxr4ctl against device servers on 127.0.0.1 that send without end: its peak memory stays
// within a few MB of a normal check measured in the same test, it ends within the limits
// the tool keeps for a network port, with exit 1 or 3 and words naming the URL, and what
// it dropped is told once in the trace.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "CtlFixture.h"
#include "HostileServer.h"
#include "Ser2Net.h"

namespace nettest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
using Kind = HostileServer::Kind;

// How far above a normal check's peak a hostile one may go: the held bytes are 8 KiB,
// and the rest is the allocator's and the kernel's noise.
// AddressSanitizer adds shadow memory for every page the other paths touch.
#ifdef __SANITIZE_ADDRESS__
constexpr long kMarginKb = 8 * 1024;
#else
constexpr long kMarginKb = 3 * 1024;
#endif

using testsupport::Outcome;

// nxr4ctl as the other tests run it (their port map and record, no display), its output
// into files, reaped with wait4 for its own peak resident size (usage.ru_maxrss).
Outcome RunMeasured(const fs::path& config, const Lines& args) {
  testsupport::Options o;
  o.argv = {NXR4CTL_PATH};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  // Under AddressSanitizer freed memory is kept in quarantine, which would count every
  // chunk the client ever received; without it the peak is what the client holds.
  // Other builds ignore the setting.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options =
      (asan != nullptr && asan[0] != '\0' ? std::string(asan) + ":" : std::string()) +
      "quarantine_size_mb=0";
  o.env = {{"XDG_CONFIG_HOME", config.string()},
           {"XDG_DATA_HOME", (config / "data").string()},
           {"DISPLAY", std::nullopt},
           {"WAYLAND_DISPLAY", std::nullopt},
           {"ASAN_OPTIONS", options}};
  o.out = o.err = testsupport::Stream::kFile;
  o.outFile = config / "measured.out";
  o.errFile = config / "measured.err";
  // Past the longest limit of a check (3 s connect, 2 s negotiation, its reads), with room.
  return testsupport::Run(std::move(o), std::chrono::seconds(20));
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Case {
  const char* name;
  Kind kind;
  bool rfc2217;
  bool agreeFirst;
  int status;
  const char* words;  // in standard error, right after the URL
  bool dropped;       // the overrun is told, once on standard error and once in the trace
  long maxMs;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class HostileCheck : public ctltest::CtlTest, public ::testing::WithParamInterface<Case> {};

TEST_P(HostileCheck, KeepsItsMemoryAndEndsInWordsNamingTheUrl) {
  const Case& c = GetParam();
  // A normal check through a real server first, measured the same way.
  const std::string device = StartSim({"--detail", "N019"}, 1);
  ASSERT_FALSE(device.empty());
  Outcome normal;
  {
    const Ser2Net good(Config() / "ser2net", device);
    // The measured line is the record's second, as the hostile run's is the third: both link
    // theirs to the one before, and so both load the hash library.
    ASSERT_EQ(RunMeasured(Config(), {"--port", good.Rfc2217Url(), "check"}).status, 0);
    normal = RunMeasured(Config(), {"--port", good.Rfc2217Url(), "check"});
  }
  ASSERT_EQ(normal.status, 0) << Show(normal);
  ASSERT_GT(normal.usage.ru_maxrss, 0);

  const HostileServer server(c.kind, c.agreeFirst);
  const std::string url = server.Url(c.rfc2217);
  const fs::path trace = Config() / "hostile.trace";
  const Outcome m = RunMeasured(Config(), {"--port", url, "--trace", trace.string(), "check"});
  EXPECT_EQ(m.status, c.status) << Show(m);
  EXPECT_LT(m.elapsed.count(), c.maxMs) << Show(m);
  EXPECT_LE(m.usage.ru_maxrss, normal.usage.ru_maxrss + kMarginKb)
      << "a normal check peaked at " << normal.usage.ru_maxrss << " KB\n"
      << Show(m);
  EXPECT_NE(m.err.find(url + c.words), std::string::npos) << Show(m);
  const std::string dropped = url + ": the server sent more than 8192 bytes that were not read";
  const std::string traced = testsupport::ReadFile(trace);
  EXPECT_EQ(Count(m.err, dropped), c.dropped ? 1u : 0u) << Show(m);
  EXPECT_EQ(Count(traced, dropped), c.dropped ? 1u : 0u) << traced;
  // More than the port may hold: the limit, not the server, bounded what was kept.
  EXPECT_GT(server.Sent(), 2u * 8192u) << "the server did not flood";
  RecordProperty("normal_peak_kb", std::to_string(normal.usage.ru_maxrss));
  RecordProperty("hostile_peak_kb", std::to_string(m.usage.ru_maxrss));
  RecordProperty("hostile_ms", std::to_string(m.elapsed.count()));
}

INSTANTIATE_TEST_SUITE_P(
    Network, HostileCheck,
    ::testing::Values(
        Case{"rfc2217_random_bytes", Kind::RandomBytes, true, false, 3,
             " took the connection but never agreed to RFC 2217 within 2 s", true, 4000},
        Case{"tcp_random_bytes", Kind::RandomBytes, false, false, 1,
             ": the server sent more than 8192 bytes", true, 2000},
        Case{"rfc2217_ff_run", Kind::FfRun, true, false, 3,
             " took the connection but never agreed to RFC 2217 within 2 s", true, 4000},
        Case{"tcp_ff_run", Kind::FfRun, false, false, 1, ": the server sent more than 8192 bytes",
             true, 2000},
        Case{"rfc2217_endless_subnegotiation", Kind::EndlessSubnegotiation, true, false, 3,
             ": the server sent a malformed Telnet sequence", false, 2000},
        Case{"rfc2217_endless_options", Kind::EndlessOptions, true, false, 3,
             ": the server sent a malformed Telnet sequence", false, 2000},
        Case{"rfc2217_endless_nops", Kind::EndlessNops, true, false, 3,
             " took the connection but never agreed to RFC 2217 within 2 s", false, 4000},
        Case{"rfc2217_flood_after_negotiation", Kind::Letters, true, true, 1,
             ": the server sent more than 8192 bytes", true, 2000},
        Case{"rfc2217_endless_subnegotiation_after_negotiation", Kind::EndlessSubnegotiation, true,
             true, 1, ": the server sent a malformed Telnet sequence", false, 2000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nettest
