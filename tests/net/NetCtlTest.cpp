// nxr4ctl through a real ser2net in front of nxr4-sim: every command in both of the
// server's modes, the speed found through RFC 2217, a probe over local and network ports,
// and each way a network port fails, in words naming the URL and never by hanging.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "CtlFixture.h"
#include "Ser2Net.h"

namespace nettest {
namespace {

namespace fs = std::filesystem;
using ctltest::At;
using ctltest::Json;
using ctltest::JsonOf;
using ctltest::Outcome;
using ctltest::Show;
using ctltest::ToolLines;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// What check sends to the unit. The other commands in EveryCommand send these three lines first,
// so their expectations are built on this list.
const Lines kCheck = {"?", "U?", "V?"};
const Lines kUnit = {"--detail", "N019", "--calibration-time", "50"};

// Takes its first list by value, so the shared constants stay as they are.
Lines Plus(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Holds one simulated unit and the ser2net in front of it. Serve has to run before Url, which
// reads the ports from the server.
class NetTest : public ctltest::CtlTest {
 protected:
  // The unit on COM1 behind ser2net.
  void Serve(const Lines& unit) {
    const std::string device = StartSim(unit, 1);
    ASSERT_FALSE(device.empty());
    server = std::make_unique<Ser2Net>(Config() / "ser2net", device);
  }
  std::string Url(bool rfc2217) const { return rfc2217 ? server->Rfc2217Url() : server->TcpUrl(); }
  void Map(int com, const std::string& url) {
    const Outcome o = Run({"map", "COM" + std::to_string(com), url});
    ASSERT_EQ(o.status, 0) << Show(o);
  }

  // Null until Serve. A pointer, so that a test can end the server and put another in its place
  // while the unit keeps running.
  std::unique_ptr<Ser2Net> server;
};

// One run of the tool: ctl is what follows the port on its command line, and sent is the full list
// of lines the unit must have received, in order.
struct Command {
  const char* name;
  Lines ctl;
  Lines sent;
};

// GoogleTest calls this to show a parameter; without it a failure would print the struct as raw
// bytes.
void PrintTo(const Command& c, std::ostream* os) {
  *os << c.name;
}

// Each command runs once per server mode, which makes ten cases from the five commands below.
class EveryCommand : public NetTest,
                     public ::testing::WithParamInterface<std::tuple<bool, Command>> {};

TEST_P(EveryCommand, RunsThroughTheServerAsOnALocalPort) {
  const auto& [rfc2217, c] = GetParam();
  Serve(kUnit);
  const std::string url = Url(rfc2217);
  Lines args = {"--json", "--port", url};
  args.insert(args.end(), c.ctl.begin(), c.ctl.end());
  const Outcome o = Run(args);
  ASSERT_EQ(o.status, 0) << Show(o);
  Json json = JsonOf(o.out);
  EXPECT_EQ(json["port"], url);
  EXPECT_EQ(json["device"], url);
  EXPECT_EQ(json["detail"], "N019");
  // The whole list is compared, so an extra, repeated or missing line fails as much as a wrong
  // one.
  EXPECT_EQ(ToolLines(SimTrace(1)), c.sent);
  // A pty has no modem lines, so ser2net never acknowledges DTR and RTS: told once each.
  if (rfc2217) {
    for (const char* line : {"DTR on", "RTS on"}) {
      const std::string said = url + ": the server did not acknowledge " + line;
      const auto first = o.err.find(said);
      EXPECT_NE(first, std::string::npos) << o.err;
      // A second search from just behind the first hit must find nothing. If the text is missing
      // altogether, first + 1 wraps to 0 and only the expectation above fails.
      EXPECT_EQ(o.err.find(said, first + 1), std::string::npos) << o.err;
    }
  } else {
    EXPECT_TRUE(o.err.empty()) << o.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EveryCommand,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(
            Command{"check", {"check"}, kCheck},
            Command{"read", {"read"}, Plus(kCheck, {"DP?", "F?", "D?"})},
            Command{"write",
                    {"write", "--full-scale", "20000", "--decimal-point", "2", "--rate", "960"},
                    Plus(kCheck, {"SON", "CFGA2020000"})},
            Command{"zero", {"zero"}, Plus(kCheck, {"SON", "CZ"})},
            Command{"load", {"load", "+010000"}, Plus(kCheck, {"D?", "SON", "CL+010000"})})),
    [](const auto& info) {
      // The mode goes in front because test names must be unique: check gives rfc2217_check and
      // tcp_check.
      return std::string(std::get<0>(info.param) ? "rfc2217_" : "tcp_") +
             std::get<1>(info.param).name;
    });

TEST_F(NetTest, BackupAndRestoreThroughAMappedComName) {
  // Settings unlike those of the other tests, so that the line checked at the end can be traced
  // back to this unit.
  Serve(Plus(kUnit, {"--full-scale", "30000", "--decimal-point", "1", "--rate", "5"}));
  Map(7, server->Rfc2217Url());
  const fs::path file = Config() / "settings.json";
  const Outcome backup = Run({"--json", "-p", "COM7", "backup", file.string()});
  ASSERT_EQ(backup.status, 0) << Show(backup);
  EXPECT_EQ(JsonOf(backup.out)["port"], "COM7");
  EXPECT_EQ(JsonOf(backup.out)["device"], server->Rfc2217Url());
  const Outcome restore = Run({"-p", "COM7", "restore", file.string()});
  ASSERT_EQ(restore.status, 0) << Show(restore);
  const Lines sent = ToolLines(SimTrace(1));
  ASSERT_FALSE(sent.empty());
  // Restore sends back what backup read: the line ends in the decimal point 1 and the full scale
  // 30000 in six digits, 030000.
  EXPECT_EQ(sent.back(), "CFG51030000");
  // The record names the COM name and the URL it led to.
  const auto records = Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back()["port"], "COM7");
  EXPECT_EQ(records.back()["device"], server->Rfc2217Url());
}

TEST_F(NetTest, AutoSpeedFindsAUnitAt38400ThroughRfc2217) {
  // The unit talks at 38400 only, and the tool is not told so. RFC 2217 lets a client set the
  // server's speed, which a raw TCP stream cannot carry.
  Serve(Plus(kUnit, {"--speed", "38400"}));
  const Outcome o = Run({"--json", "--port", server->Rfc2217Url(), "--speed", "auto", "check"});
  ASSERT_EQ(o.status, 0) << Show(o);
  EXPECT_EQ(JsonOf(o.out)["speed"], 38400);
}

TEST_F(NetTest, PortsListsAndProbesNetworkEntriesBesideLocalOnes) {
  Serve(kUnit);
  // A second, local unit with another detail, so that answers swapped between two rows would show.
  ASSERT_FALSE(StartSim({"--detail", "L002"}, 2).empty());
  Map(5, server->TcpUrl());
  // Nothing listens on this port. The probe must report that in the entry's own row and still exit
  // 0.
  Map(6, "rfc2217://127.0.0.1:" + std::to_string(FreePort()));
  const Outcome listed = Run({"--json", "ports"});
  ASSERT_EQ(listed.status, 0) << Show(listed);
  const Outcome o = Run({"--json", "ports", "--probe"});
  ASSERT_EQ(o.status, 0) << Show(o);
  std::map<std::string, Json> rows;
  // Keyed by COM name to make the checks independent of the order of rows. Rows without a name
  // share the empty key, where the last one stays.
  for (const auto& v : JsonOf(o.out).value("ports", Json::array()))
    rows[v.is_object() && v.value("com", Json()).is_string() ? v["com"].get<std::string>() : ""] =
        v;
  // Checked first, since indexing the map with a missing name would quietly add an empty row.
  ASSERT_EQ(rows.count("COM5"), 1u) << o.out;
  EXPECT_EQ(rows["COM5"]["device"], server->TcpUrl());
  EXPECT_EQ(rows["COM5"]["probe"], "found");
  EXPECT_EQ(rows["COM5"]["detail"], "N019");
  EXPECT_EQ(rows["COM2"]["probe"], "found");
  EXPECT_EQ(rows["COM2"]["detail"], "L002");
  EXPECT_EQ(rows["COM6"]["probe"], "not opened");
  EXPECT_NE(At(rows["COM6"], "probe_detail").dump().find("refused the connection"),
            std::string::npos)
      << o.out;
  EXPECT_NE(listed.out.find(server->TcpUrl()), std::string::npos) << listed.out;
}

// The name also chooses the setup: Fails compares it with the strings in its branches, so a case
// added or renamed in the list needs its branch changed too, or it runs with an empty URL.
struct Broken {
  const char* name;
  int status;
  const char* error;  // part of the message
  long maxMs;         // the run ends within this
};

void PrintTo(const Broken& c, std::ostream* os) {
  *os << c.name;
}

class Fails : public NetTest, public ::testing::WithParamInterface<Broken> {};

// Each case sets up its own breakage; the URL is in every message.
TEST_P(Fails, InWordsNamingTheUrlWithinItsLimit) {
  const Broken& c = GetParam();
  const std::string name = c.name;
  std::string url;
  // Declared out here so that the silent listener and the rival connection outlive the branch that
  // makes them and are still open while the tool runs.
  std::unique_ptr<MuteListener> mute;
  nxr4::UniqueFd other;
  Lines command = {"check"};
  if (name == "closed_port") {
    url = "rfc2217://127.0.0.1:" + std::to_string(FreePort());
  } else if (name == "unknown_host") {
    // The top-level name invalid is reserved and never resolves.
    url = "tcp://no-such-host.invalid:4001";
  } else if (name == "bad_name") {
    url = "rfc2217://127.0.0.1";
  } else if (name == "never_negotiates") {
    mute = std::make_unique<MuteListener>();
    // An IPv4 address in IPv6 form, which also puts the brackets of the URL to use.
    url = "rfc2217://[::ffff:127.0.0.1]:" + std::to_string(mute->Port());
  } else if (name == "rfc2217_on_a_raw_port") {
    Serve(kUnit);
    // Only the number behind the last colon is taken from the raw URL, then asked for as RFC 2217.
    // The host is given by name here, so the resolver takes part.
    url = "rfc2217://localhost:" + server->TcpUrl().substr(server->TcpUrl().rfind(':') + 1);
  } else if (name == "in_use") {
    Serve(kUnit);
    url = server->Rfc2217Url();
    other = nxr4::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server->Rfc2217Port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(other.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // connect returns once the kernel has completed the handshake, which can be before ser2net
    // accepts. The pause lets it take this client first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } else if (name == "stopped_mid_reply") {
    // The server goes while the unit calibrates: the read ends by its limit (6 s).
    Serve({"--calibration-time", "4000"});
    url = server->Rfc2217Url();
    command = {"zero"};
  }
  Lines args = {"--port", url};
  args.insert(args.end(), command.begin(), command.end());
  const auto start = Clock::now();
  // Joined when the test body ends, so the thread never outlives the server it stops.
  std::jthread stopper;
  if (name == "stopped_mid_reply")
    stopper = std::jthread([this] {
      // Long enough for the check lines and CZ to go out, and well before the 4000 ms calibration
      // could produce a reply.
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      server->Stop();
    });
  const Outcome o = Run(args);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_EQ(o.status, c.status) << Show(o);
  EXPECT_NE(o.err.find(c.error), std::string::npos) << Show(o);
  if (c.status == 3) {
    EXPECT_NE(o.err.find(url), std::string::npos) << Show(o);
  }
  // The upper bound shows that the tool's own limit ended the run: 2 s of negotiation must be over
  // within 3.5 s, and the 6 s wait for CZ within 9 s.
  EXPECT_LT(ms, c.maxMs);
}

INSTANTIATE_TEST_SUITE_P(
    Network, Fails,
    ::testing::Values(Broken{"closed_port", 3, "refused the connection: nothing listens on port",
                             1000},
                      Broken{"unknown_host", 3, "unknown host no-such-host.invalid", 4000},
                      Broken{"bad_name", 3, "is not a network port", 1000},
                      Broken{"never_negotiates", 3, "never agreed to RFC 2217 within 2 s", 3500},
                      Broken{"rfc2217_on_a_raw_port", 3, "never agreed to RFC 2217", 3500},
                      Broken{"in_use", 3, "another client is using", 1500},
                      Broken{"stopped_mid_reply", 1, "no answer to \"CZ\" within 6000 ms", 9000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetTest, TheNextOpenAfterAServerWentAwayConnectsAgain) {
  Serve(kUnit);
  const std::string url = server->Rfc2217Url();
  // Destroys the server but not the unit, so the old URL leads nowhere and the run must end with
  // 3.
  server.reset();
  EXPECT_EQ(Run({"--port", url, "check"}).status, 3);
  // The COM1 link still points to the unit's device, which the new server takes over. It gets a
  // directory of its own, apart from the first one's.
  server = std::make_unique<Ser2Net>(Config() / "ser2net-again",
                                     fs::read_symlink(Config() / "nxr4cal/ports/COM1").string());
  // The new server has its own port numbers.
  const Outcome o = Run({"--port", server->Rfc2217Url(), "check"});
  EXPECT_EQ(o.status, 0) << Show(o);
}

}  // namespace
}  // namespace nettest
