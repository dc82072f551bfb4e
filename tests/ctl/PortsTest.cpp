// ports and map: what the port map and the machine have, and which port has a unit.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "CtlFixture.h"

namespace ctltest {
namespace {

namespace fs = std::filesystem;

// Rows without a COM name are left out, and of two rows with the same name the later one wins. A
// result without "ports" gives an empty map.
std::map<std::string, Json> ByCom(const Json& json) {
  std::map<std::string, Json> rows;
  for (const auto& row : json.value("ports", Json::array())) {
    if (At(row, "com").is_string()) rows[row["com"]] = row;
  }
  return rows;
}

// One run over five ports brings out each probe result the table expects: found at two different
// speeds, busy, no unit and missing.
TEST_F(CtlTest, ProbeNamesEachUnitWithItsSpeedAndLeavesBusyPortsAlone) {
  const std::string slow = StartSim({"--speed", "38400", "--detail", "S384"}, 2);
  const std::string fast = StartSim({"--speed", "115200", "--detail", "F115"}, 3);
  const std::string held = StartSim({}, 4);
  ASSERT_FALSE(slow.empty() || fast.empty() || held.empty());
  // A port that opens but where nothing answers: a terminal whose far side stays mute.
  int master = -1;
  int slave = -1;
  char name[64] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  // The master must stay open for the whole test, because the terminal's name stops working once
  // it closes. Fd holds it, while the slave can be closed at once since nxr4ctl opens it by name.
  const simtest::Fd mute(master);
  ::close(slave);
  fs::create_symlink(name, Config() / "nxr4cal" / "ports" / "COM5");
  // A link may be made to a target that does not exist, which is how an entry outlives its
  // unplugged device.
  fs::create_symlink("/dev/nxr4-unplugged", Config() / "nxr4cal" / "ports" / "COM6");
  // Somebody else's session on COM4.
  const simtest::Fd holder(::open(held.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(holder.Get(), 0);

  const Outcome o = Run({"ports", "--probe", "--json"});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  Json json = JsonOf(o.out);
  auto rows = ByCom(json);

  // A nullptr in the last two columns becomes a JSON null, the expected value where no unit was
  // found.
  const struct {
    const char* com;
    std::string device;
    const char* probe;
    Json speed;
    Json detail;
  } expected[] = {
      {"COM2", slow, "found", 38400, "S384"},
      {"COM3", fast, "found", 115200, "F115"},
      {"COM4", held, "busy", nullptr, nullptr},
      {"COM5", name, "no unit", nullptr, nullptr},
      {"COM6", "/dev/nxr4-unplugged", "missing", nullptr, nullptr},
  };
  for (const auto& e : expected) {
    // A port missing from the output gives a null row here instead of an exception, so the checks
    // below fail with its name.
    const Json row = rows[e.com];
    EXPECT_EQ(At(row, "device"), e.device) << e.com;
    EXPECT_EQ(At(row, "probe"), e.probe) << e.com;
    EXPECT_EQ(At(row, "speed"), e.speed) << e.com;
    EXPECT_EQ(At(row, "detail"), e.detail) << e.com;
    // The identifier is tied to the detail: a row with a detail must also say NXR4, one without
    // must have null.
    EXPECT_EQ(At(row, "identifier"), e.detail.is_null() ? Json() : Json("NXR4")) << e.com;
  }
  // The test process itself holds COM4, so its own PID is expected. The closing bracket keeps PID
  // 12 from matching 123.
  EXPECT_NE(rows["COM4"].value("holder", "").find("(PID " + std::to_string(::getpid()) + ")"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(At(rows["COM6"], "exists"), false);
  // The first unit found answers for the run.
  EXPECT_EQ(json["port"], "COM2");
  EXPECT_EQ(json["speed"], 38400);
  // Nothing was sent to the busy port; the found units heard one check at their speed.
  EXPECT_TRUE(ToolLines(SimTrace(4)).empty());
  EXPECT_EQ(ToolLines(SimTrace(2)), (std::vector<std::string>{"?", "U?", "V?"}));
  EXPECT_EQ(ToolLines(SimTrace(3)), (std::vector<std::string>{"?", "U?", "V?"}));
}

TEST_F(CtlTest, PortsWithoutProbeOpensNothing) {
  const std::string device = StartSim({}, 7);
  ASSERT_FALSE(device.empty());
  const Outcome o = Run({"--json", "ports"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Json row = ByCom(JsonOf(o.out))["COM7"];
  EXPECT_EQ(At(row, "device"), device);
  EXPECT_EQ(At(row, "exists"), true);
  EXPECT_TRUE(At(row, "holder").is_null());
  // The key must be absent altogether; a null would claim a probe that was never asked for.
  EXPECT_FALSE(row.contains("probe"));
  EXPECT_TRUE(ToolLines(SimTrace(7)).empty());

  // A device that a COM name reaches is not listed again on its own.
  std::set<std::string> reached;
  // Two passes, because a device may be listed on its own before the row whose COM name reaches
  // it.
  const Json all = JsonOf(o.out).value("ports", Json::array());
  for (const auto& r : all) {
    // Entries whose device is gone are left out, since they reach nothing.
    if (At(r, "com").is_string() && At(r, "exists") == true) reached.insert(r.value("device", ""));
  }
  for (const auto& r : all) {
    if (At(r, "com").is_null()) {
      EXPECT_EQ(reached.count(r.value("device", "")), 0u) << o.out;
    }
  }

  const Outcome text = Run({"ports"});
  EXPECT_EQ(text.status, 0);
  // The two spaces are part of the expected column layout.
  EXPECT_NE(text.out.find("COM7  " + device), std::string::npos) << text.out;
}

// The port exists and is free but its unit stays mute, so the run ends with 1 and the reason on
// stderr.
TEST_F(CtlTest, ProbeWithoutAnyUnitEndsWithOne) {
  ASSERT_FALSE(StartSim({"--fault", "silent"}, 2).empty());
  const Outcome o = Run({"ports", "--probe"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("no NXR4 unit answered on any free port"), std::string::npos) << o.err;
}

TEST_F(CtlTest, MapWritesReplacesAndRemovesTheEntry) {
  const fs::path entry = Config() / "nxr4cal" / "ports" / "COM12";
  // No folder yet: map makes it.
  const Outcome first = Run({"map", "COM12", "/dev/tty"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(fs::read_symlink(entry), "/dev/tty");
  // Replaced in one step; relative paths are made absolute.
  const fs::path cwd = fs::current_path();
  // The child inherits this folder, so "./full" has to come out as /dev/full.
  fs::current_path("/dev");
  const Outcome second = Run({"map", "com12", "./full", "--json"});
  // Put back before the first ASSERT, which would otherwise leave the test and keep the whole
  // process in /dev.
  fs::current_path(cwd);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(fs::read_symlink(entry), "/dev/full");
  EXPECT_EQ(JsonOf(second.out)["device"], "/dev/full");
  EXPECT_EQ(JsonOf(second.out)["port"], "COM12");
  // Exactly one entry, COM12 itself, may be in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), {}), 1)
      << "a leftover of the replacement";

  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } refused[] = {
      {{"map", "COM12", "/dev/nxr4-not-there"}, 2, "no such device"},
      {{"map", "COM12", "/etc/hostname"}, 2, "is not a device"},
      {{"map", "LPT1", "/dev/tty"}, 2, "is not a port name"},
      {{"map", "COM0", "/dev/tty"}, 2, "is not a port name"},
  };
  for (const auto& r : refused) {
    const Outcome o = Run(r.args);
    EXPECT_EQ(o.status, r.status) << r.args[2];
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
    // Read again after each refusal, so the case that touched the entry is the one reported.
    EXPECT_EQ(fs::read_symlink(entry), "/dev/full") << "left as it was";
  }

  const Outcome removed = Run({"map", "--remove", "COM12"});
  EXPECT_EQ(removed.status, 0);
  EXPECT_NE(removed.out.find("COM12 removed (it led to /dev/full)"), std::string::npos);
  // symlink_status looks at the entry itself; a plain exists would follow the link and answer for
  // its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
  // Removing an entry that is not there is no error: the status stays 0.
  const Outcome again = Run({"map", "--remove", "COM12"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("COM12 had no entry"), std::string::npos) << again.out;
}

// An entry that cannot be written says why: the step that failed, never the clean-up's
// "Success"; what was there stays.
TEST_F(CtlTest, MapThatCannotWriteNamesTheRealCause) {
  const fs::path ports = Config() / "nxr4cal" / "ports";
  // The folder is not empty, so it cannot be replaced or removed by a plain rename or remove.
  fs::create_directories(ports / "COM12" / "inside");
  // With 6 characters before and 5 after the 5000, the target is 5011 long, more than the 4096
  // Linux allows for a link's text, so making the link fails.
  const std::string longHost = "tcp://" + std::string(5000, 'h') + ":4001";
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"map", "COM12", "/dev/tty"},
       "cannot write " + (ports / "COM12").string() +
           ": it is a folder, not a port map entry; left alone"},
      {{"map", "COM13", longHost},
       "cannot write " + (ports / "COM13").string() + ": File name too long"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Success"), std::string::npos) << o.err;
  }
  EXPECT_TRUE(fs::is_directory(ports / "COM12" / "inside"));
  // Asked of the entry itself, because a half-made link to nowhere would look absent to a plain
  // exists.
  EXPECT_FALSE(fs::exists(fs::symlink_status(ports / "COM13")));
  // The one entry left is the COM12 folder made above.
  EXPECT_EQ(std::distance(fs::directory_iterator(ports), {}), 1) << "a leftover";

  // The map's folder is a file.
  fs::remove_all(ports);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // run starts.
  std::ofstream(ports) << "x";
  const Outcome o = Run({"map", "COM12", "/dev/tty"});
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("cannot write " + (ports / "COM12").string() + ": Not a directory"),
            std::string::npos)
      << o.err;
}

}  // namespace
}  // namespace ctltest
