#pragma once

// Reads a trace file as nxr4-sim and the tools write it: "   12 ms  tool  U?\r" and
// "   13 ms  unit  NXR4\r", one line per exchange side, the stamp dropped.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Both sides of every exchange ("tool  ?\r", "unit  OK\r"), in order; lines of any other
// layout (the header, notes of a dropped overrun) are left out.
std::vector<std::string> Exchanges(const std::filesystem::path& trace);
// The command lines the tool sent, in order, without their "\r".
std::vector<std::string> ToolLines(const std::filesystem::path& trace);
// Until the command line has been answered in the trace, read again until limit; false if
// it never was.
bool AwaitReply(const std::filesystem::path& trace, const std::string& command,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace testsupport
