// nxr4ctl.exe's port map under Wine: a COM name given to a unit behind ser2net, used,
// listed, probed and taken back; entries kept where other tools can write them; and what
// map refuses, leaving nothing behind.
#include <map>

#include "Ser2Net.h"
#include "WineCtl.h"

namespace winctl {
namespace {

using Json = nlohmann::json;

const Lines kCheck = {"?", "U?", "V?"};
const char* const kMapKey = R"(HKCU\Software\nxr4cal\Ports)";

class ExeMap : public WinCtlTest {
 protected:
  // The unit on the network: an nxr4-sim's pty behind ser2net, and no port of the prefix,
  // so that nothing but the server opens it.
  void Serve(const Lines& unit) {
    const std::string device = StartSim(unit, 13);
    ASSERT_FALSE(device.empty());
    std::filesystem::remove(DosDevice(13));
    server = std::make_unique<nettest::Ser2Net>(scratch_.Path() / "ser2net", device);
  }
  std::map<std::string, Json> Rows(const Json& report) {
    std::map<std::string, Json> rows;
    for (const auto& row : report["ports"])
      if (row["com"].is_string()) rows[row["com"]] = row;
    return rows;
  }

  std::unique_ptr<nettest::Ser2Net> server;
};

// COM12 is a port of the machine too: the entry takes its name while it is there, and
// removing it gives the name back.
TEST_F(ExeMap, AMappedComNameReachesTheServerUntilTheEntryIsRemoved) {
  ASSERT_FALSE(StartSim({"--detail", "L012"}, 12).empty());
  Serve({"--detail", "N219", "--full-scale", "23456"});
  const std::string url = server->Rfc2217Url();

  const Outcome mapped = Run({"map", "COM12", url});
  ASSERT_EQ(mapped.status, 0) << Show(mapped);
  EXPECT_EQ(mapped.out, "COM12 -> " + url + "\n");
  EXPECT_NE(mapped.err.find("COM12 is also a port of this machine"), std::string::npos)
      << Show(mapped);

  for (const std::string port : {"COM12", R"(\\.\COM12)", "com12"}) {
    const Outcome read = Run({"--json", "-p", port, "read"});
    ASSERT_EQ(read.status, 0) << port << "\n" << Show(read);
    const Json json = JsonOf(read.out);
    EXPECT_EQ(json["device"], url) << port;
    EXPECT_EQ(json["detail"], "N219") << port;
    EXPECT_EQ(json["full_scale"], "023456") << port;
  }
  EXPECT_TRUE(ToolLines(SimTrace(12)).empty()) << "the machine's own COM12 was opened";
  const auto records = Records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back()["port"], "COM12");
  EXPECT_EQ(records.back()["device"], url);

  const Outcome removed = Run({"--json", "map", "--remove", "COM12"});
  ASSERT_EQ(removed.status, 0) << Show(removed);
  EXPECT_EQ(JsonOf(removed.out)["device"], url) << removed.out;
  const Outcome local = Run({"--json", "-p", "COM12", "check"});
  ASSERT_EQ(local.status, 0) << Show(local);
  EXPECT_EQ(JsonOf(local.out)["device"], R"(\\.\COM12)");
  EXPECT_EQ(JsonOf(local.out)["detail"], "L012");
  EXPECT_EQ(ToolLines(SimTrace(12)), kCheck);

  const Outcome again = Run({"map", "--remove", "COM12"});
  EXPECT_EQ(again.status, 0) << Show(again);
  EXPECT_EQ(again.out, "COM12 had no entry\n");
}

TEST_F(ExeMap, PortsListsAndProbesTheEntriesBesideTheMachinesPorts) {
  Serve({"--detail", "N219"});
  ASSERT_FALSE(StartSim({"--detail", "L014"}, 14).empty());
  ASSERT_EQ(Run({"map", "COM5", server->TcpUrl()}).status, 0);
  const std::string nobody = "rfc2217://127.0.0.1:" + std::to_string(nettest::FreePort());
  ASSERT_EQ(Run({"map", "COM6", nobody}).status, 0);

  const Outcome text = Run({"ports"});
  ASSERT_EQ(text.status, 0) << Show(text);
  EXPECT_NE(text.out.find(server->TcpUrl()), std::string::npos) << text.out;
  const Outcome listed = Run({"--json", "ports"});
  ASSERT_EQ(listed.status, 0) << Show(listed);
  auto rows = Rows(JsonOf(listed.out));
  ASSERT_EQ(rows.count("COM5"), 1u) << listed.out;
  EXPECT_EQ(rows["COM5"]["device"], server->TcpUrl());
  EXPECT_EQ(rows["COM5"]["exists"], true);
  EXPECT_EQ(rows["COM6"]["device"], nobody);
  EXPECT_EQ(rows["COM14"]["device"], R"(\\.\COM14)");

  const Outcome probed = Run({"--json", "ports", "--probe"});
  ASSERT_EQ(probed.status, 0) << Show(probed);
  const Json found = JsonOf(probed.out);
  // The first unit found in COM order answers for the run.
  EXPECT_EQ(found["port"], "COM5");
  EXPECT_EQ(found["device"], server->TcpUrl());
  EXPECT_EQ(found["detail"], "N219");
  rows = Rows(found);
  EXPECT_EQ(rows["COM5"]["probe"], "found") << probed.out;
  EXPECT_EQ(rows["COM14"]["probe"], "found") << probed.out;
  EXPECT_EQ(rows["COM14"]["detail"], "L014") << probed.out;
  EXPECT_EQ(rows["COM6"]["probe"], "not opened") << probed.out;
  EXPECT_NE(rows["COM6"]["probe_detail"].get<std::string>().find("refused the connection"),
            std::string::npos)
      << probed.out;
}

// The window reads the same registry value, and an administrator may write it with reg.
TEST_F(ExeMap, EntriesAreTextValuesNamedComnUnderTheUsersKey) {
  Serve({"--detail", "N219"});
  const std::string url = server->Rfc2217Url();
  ASSERT_EQ(Run({"map", "COM8", url}).status, 0);
  const Outcome query = RunProgram("reg", {"query", kMapKey, "/v", "COM8"});
  ASSERT_EQ(query.status, 0) << Show(query);
  EXPECT_NE(query.out.find("REG_SZ"), std::string::npos) << query.out;
  EXPECT_NE(query.out.find(url), std::string::npos) << query.out;

  const Outcome added =
      RunProgram("reg", {"add", kMapKey, "/v", "COM9", "/t", "REG_SZ", "/d", url, "/f"});
  ASSERT_EQ(added.status, 0) << Show(added);
  const Outcome check = Run({"--json", "-p", "COM9", "check"});
  ASSERT_EQ(check.status, 0) << Show(check);
  EXPECT_EQ(JsonOf(check.out)["device"], url);
  EXPECT_EQ(ToolLines(SimTrace(13)), kCheck);

  // A value that is no URL does not make one COM port another.
  ASSERT_EQ(
      RunProgram("reg", {"add", kMapKey, "/v", "COM10", "/t", "REG_SZ", "/d", R"(\\.\COM13)", "/f"})
          .status,
      0);
  const Outcome aside = Run({"--json", "-p", "COM10", "check"});
  EXPECT_EQ(aside.status, 3) << Show(aside);
  EXPECT_EQ(JsonOf(aside.out)["device"], R"(\\.\COM10)") << aside.out;
  EXPECT_EQ(ToolLines(SimTrace(13)), kCheck);
}

struct Refusal {
  const char* name;
  Lines args;
  const char* error;  // part of the message
};

void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name;
}

class ExeMapRefuses : public ExeMap, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ExeMapRefuses, WithTwoSayingWhyAndWritesNothing) {
  const Refusal& c = GetParam();
  Lines args = {"--json", "map"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome o = Run(args);
  EXPECT_EQ(o.status, 2) << Show(o);
  // A command line that does not fit is told on standard error, before any report.
  const Json json = JsonOf(o.out);
  const std::string said = json.is_object() ? json["error"].get<std::string>() : o.err;
  EXPECT_NE(said.find(c.error), std::string::npos) << Show(o);
  const Outcome query = RunProgram("reg", {"query", kMapKey, "/v", "COM5"});
  EXPECT_EQ(query.out.find("REG_SZ"), std::string::npos) << query.out;
}

constexpr const char* kOwnNumbers =
    "is not a device server's URL: Windows numbers its COM ports itself (Device Manager";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExeMapRefuses,
    ::testing::Values(
        Refusal{"com_device", {"COM5", R"(\\.\COM7)"}, kOwnNumbers},
        Refusal{"bare_com_name", {"COM5", "COM7"}, kOwnNumbers},
        Refusal{"a_file", {"COM5", R"(C:\nowhere)"}, kOwnNumbers},
        Refusal{"url_without_port", {"COM5", "rfc2217://127.0.0.1"}, "is not a network port"},
        Refusal{"not_a_com_name", {"LPT1", "tcp://127.0.0.1:4001"}, "not a port name such as COM5"},
        Refusal{"com_zero", {"COM0", "tcp://127.0.0.1:4001"}, "not a port name such as COM5"},
        Refusal{"no_target", {"COM5"}, "map needs COMn"},
        Refusal{"remove_with_a_target",
                {"--remove", "COM5", "tcp://127.0.0.1:4001"},
                "unexpected 'tcp://127.0.0.1:4001'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace winctl
