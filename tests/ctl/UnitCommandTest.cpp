// Every command that talks to a unit, run as a process against nxr4-sim: what it prints as
// JSON, what the unit received, and the exit status of each way it can fail.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "CtlFixture.h"
#include "UnitCases.h"

namespace ctltest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using ctlcases::kCheck;

// Takes the first list by value, so appending leaves a shared constant such as kCheck unchanged.
Lines Plus(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Succeeds : public CtlTest, public ::testing::WithParamInterface<ctlcases::Success> {};

TEST_P(Succeeds, WithItsJsonAndExactlyItsExchanges) {
  const ctlcases::Success& c = GetParam();
  const std::string device = StartSim(c.sim, 2);
  ASSERT_FALSE(device.empty());
  Lines args = {"--json", "-p", "COM2"};
  args.insert(args.end(), c.ctl.begin(), c.ctl.end());
  const Outcome o = Run(args);
  ASSERT_EQ(o.status, 0) << Show(o);
  const Json json = JsonOf(o.out);
  ASSERT_TRUE(json.is_object()) << o.out;
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["port"], "COM2");
  EXPECT_EQ(json["device"], device);
  EXPECT_EQ(json["identifier"], "NXR4");
  EXPECT_EQ(json["detail"], "T042");
  EXPECT_FALSE(json.contains("error"));
  Json expected = {{"speed", 115200}};
  for (const auto& [key, value] : c.json) expected[key] = value;
  for (const auto& [key, value] : expected.items())
    EXPECT_EQ(json.value(key, Json()), value) << key;
  EXPECT_EQ(ToolLines(SimTrace(2)), c.sent);
  EXPECT_TRUE(o.err.empty()) << o.err;
}

INSTANTIATE_TEST_SUITE_P(Commands, Succeeds, ::testing::ValuesIn(ctlcases::kSuccesses),
                         [](const auto& info) { return std::string(info.param.name); });

class Fails : public CtlTest, public ::testing::WithParamInterface<ctlcases::Failure> {};

TEST_P(Fails, WithItsStatusAndCauseAndNothingMoreSent) {
  const ctlcases::Failure& c = GetParam();
  ASSERT_FALSE(StartSim(c.sim, 3).empty());
  Lines args = {"-p", "COM3"};
  args.insert(args.end(), c.ctl.begin(), c.ctl.end());

  const Outcome plain = Run(args);
  EXPECT_EQ(plain.status, c.status) << Show(plain);
  EXPECT_NE(plain.err.find(c.error), std::string::npos) << Show(plain);
  EXPECT_EQ(ToolLines(SimTrace(3)), c.sent);

  args.push_back("--json");
  const Outcome json = Run(args);
  EXPECT_EQ(json.status, c.status) << Show(json);
  const Json object = JsonOf(json.out);
  ASSERT_TRUE(object.is_object()) << json.out;
  EXPECT_EQ(object.value("ok", Json()), false) << json.out;
  EXPECT_EQ(object.value("exit", Json()), c.status);
  EXPECT_NE(object.value("error", "").find(c.error), std::string::npos) << json.out;
  EXPECT_TRUE(json.err.empty()) << json.err;
}

INSTANTIATE_TEST_SUITE_P(UnitSide, Fails, ::testing::ValuesIn(ctlcases::kUnitFaults),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Refused, Fails, ::testing::ValuesIn(ctlcases::kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The port side: nothing reaches a unit, the cause is named.
TEST_F(CtlTest, PortThatCannotBeOpenedEndsWithThreeAndItsCause) {
  const std::string device = StartSim({}, 4);
  ASSERT_FALSE(device.empty());
  fs::create_directories(Config() / "nxr4cal" / "ports");
  fs::create_symlink("/dev/nxr4-no-such-adapter", Config() / "nxr4cal" / "ports" / "COM9");
  // A character device that is no terminal, and that nobody keeps open as many do /dev/null.
  fs::create_symlink("/dev/full", Config() / "nxr4cal" / "ports" / "COM8");
  // Another program has the unit's port open.
  const simtest::Fd holder(::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(holder.Get(), 0);

  const struct {
    const char* port;
    const char* cause;
  } cases[] = {
      {"COM9", "leads to a device that is not there"},
      {"/dev/nxr4-no-such-adapter", "no such device: /dev/nxr4-no-such-adapter"},
      {"COM8", "not a serial port: "},
      {"COM4", "is using"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run({"check", "--json", "--port", c.port});
    EXPECT_EQ(o.status, 3) << c.port << "\n" << Show(o);
    const std::string error = JsonOf(o.out).value("error", "");
    EXPECT_NE(error.find(std::string("cannot open ") + c.port), std::string::npos) << error;
    EXPECT_NE(error.find(c.cause), std::string::npos) << error;
  }
  // The holder is named: this test program, by the name the kernel keeps.
  const Outcome busy = Run({"check", "-p", "COM4"});
  std::ifstream comm("/proc/self/comm");
  std::string self;
  std::getline(comm, self);
  EXPECT_NE(busy.err.find(self + " (PID " + std::to_string(::getpid()) + ") is using"),
            std::string::npos)
      << busy.err;
  EXPECT_TRUE(ToolLines(SimTrace(4)).empty());
}

// What opens but is no terminal, and a folder, is no serial port: said so, by its path,
// and nobody who holds it open is blamed.
TEST_F(CtlTest, WhatIsNoTerminalIsNoSerialPort) {
  const fs::path ports = Config() / "nxr4cal" / "ports";
  fs::create_directories(ports);
  const fs::path file = Config() / "notes.txt";
  std::ofstream(file) << "x";
  const fs::path fifo = Config() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/null", ports / "COM7");
  // Held here, as many programs hold it.
  const simtest::Fd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
  ASSERT_GE(null.Get(), 0);
  const struct {
    std::string port;
    std::string device;  // as named
  } cases[] = {
      {"/dev/null", "/dev/null"},
      {"COM7", (ports / "COM7").string()},
      {file.string(), file.string()},
      {fifo.string(), fifo.string()},
      {Config().string(), Config().string()},
  };
  for (const auto& c : cases) {
    const Outcome o = Run({"check", "-p", c.port});
    EXPECT_EQ(o.status, 3) << c.port << "\n" << Show(o);
    EXPECT_NE(o.err.find("cannot open " + c.port + ": not a serial port: " + c.device +
                         " (check the COM number)"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("is using"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("PID"), std::string::npos) << o.err;
  }
}

// --speed auto keeps the first speed at which the unit confirms.
TEST_F(CtlTest, AutoSpeedFindsTheUnitAtEachOfItsSpeeds) {
  const struct {
    int com;
    const char* speed;
  } units[] = {{5, "115200"}, {6, "57600"}, {7, "38400"}};
  for (const auto& u : units) ASSERT_FALSE(StartSim({"--speed", u.speed}, u.com).empty());
  for (const auto& u : units) {
    const std::string port = "COM" + std::to_string(u.com);
    const Outcome o = Run({"--speed", "auto", "read", "--json", "-p", port});
    ASSERT_EQ(o.status, 0) << port << "\n" << Show(o);
    Json json = JsonOf(o.out);
    EXPECT_EQ(json["speed"], std::stoi(u.speed)) << port;
    EXPECT_EQ(json["full_scale"], "050000") << port;
    // The unit heard only what came at its own speed: one check and the read.
    EXPECT_EQ(ToolLines(SimTrace(u.com)), Plus(kCheck, {"DP?", "F?", "D?"})) << port;
  }
  StartSim({"--fault", "silent"}, 8);
  const Outcome none = Run({"--speed", "auto", "check", "-p", "COM8"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no NXR4 unit confirmed at any speed (115200: no answer"),
            std::string::npos)
      << none.err;
}

// Compares the trace the tool writes with the one the simulator keeps of the same talk; a line
// lost or altered on either side makes them differ.
TEST_F(CtlTest, TraceShowsBothSidesAsTheSimulatorDoes) {
  ASSERT_FALSE(StartSim({"--decimal-point", "1"}, 2).empty());
  const fs::path trace = Config() / "ctl.trace";
  const Outcome o = Run({"read", "-p", "COM2", "--trace", trace.string()});
  ASSERT_EQ(o.status, 0) << Show(o);
  const Lines ours = Exchanges(trace);
  EXPECT_EQ(ours, Exchanges(SimTrace(2)));
  ASSERT_EQ(ours.size(), 12u);
  EXPECT_EQ(ours[0], "tool  ?\\r");
  EXPECT_EQ(ours[7], "unit  P1\\r");

  // A silent unit: the trace says how long it waited.
  ASSERT_FALSE(StartSim({"--fault", "silent"}, 3).empty());
  EXPECT_EQ(Run({"check", "-p", "COM3", "--trace", trace.string()}).status, 1);
  std::ifstream in(trace);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The reply to "?" is 3 bytes long, and none had come when the 100 ms were over.
  EXPECT_NE(text.find("----  silent for 100 ms after 0 of 3 bytes"), std::string::npos) << text;
}

// A trace that cannot be written is said once; the operation goes on and its output and
// record are as without a trace; a run that went well ends with 4, as for the record.
TEST_F(CtlTest, UnwritableTraceIsSaidOnceAndEndsWithFour) {
  ASSERT_FALSE(StartSim({}, 2).empty());
  ASSERT_FALSE(StartSim({"--fault", "silent"}, 3).empty());
  const Outcome reference = Run({"read", "-p", "COM2"});
  ASSERT_EQ(reference.status, 0) << Show(reference);
  const std::string says =
      "nxr4ctl: cannot write the trace file /dev/full: No space left on device; nothing more "
      "is traced\n";
  auto once = [&says](const std::string& err) {
    const std::size_t first = err.find(says);
    return first != std::string::npos && err.find(says, first + 1) == std::string::npos;
  };

  const Outcome plain = Run({"read", "-p", "COM2", "--trace", "/dev/full"});
  EXPECT_EQ(plain.status, 4) << Show(plain);
  EXPECT_EQ(plain.out, reference.out);
  EXPECT_TRUE(once(plain.err)) << plain.err;

  const Outcome json = Run({"read", "-p", "COM2", "--json", "--trace", "/dev/full"});
  EXPECT_EQ(json.status, 4) << Show(json);
  Json object = JsonOf(json.out);
  EXPECT_EQ(object["ok"], true) << json.out;
  EXPECT_EQ(object["exit"], 4) << json.out;
  EXPECT_EQ(object["full_scale"], "050000") << json.out;
  EXPECT_TRUE(once(json.err)) << json.err;

  // A failed run keeps its own status.
  const Outcome failed = Run({"check", "-p", "COM3", "--trace", "/dev/full"});
  EXPECT_EQ(failed.status, 1) << Show(failed);
  EXPECT_TRUE(once(failed.err)) << failed.err;

  // The record tells the operations as they went.
  std::vector<Json> records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1]["result"], "ok");
  EXPECT_EQ(records[2]["result"], "ok");
  EXPECT_EQ(records[3]["result"], "error");
}

}  // namespace
}  // namespace ctltest
