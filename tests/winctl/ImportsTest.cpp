// Each Windows program runs when copied alone to a PC: everything it imports is a DLL of
// Windows itself, never a MinGW runtime's, libpq's or OpenSSL's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PgCluster.h"

namespace {

// What every Windows 10 has in System32.
const std::set<std::string> kSystem = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "crypt32.dll", "gdi32.dll",  "kernel32.dll",
    "msvcrt.dll",   "ole32.dll",  "secur32.dll",  "shell32.dll", "user32.dll", "ws2_32.dll",
};

std::vector<std::string> DllNames(const std::string& exe) {
  const pgtest::Ran r = pgtest::RunProgram({"x86_64-w64-mingw32-objdump", "-p", exe});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const std::string key = "DLL Name: ";
    const auto at = line.find(key);
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + key.size());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    names.push_back(name);
  }
  return names;
}

TEST(WindowsImports, AreWindowsOwnDllsOnly) {
  for (const char* exe : {NXR4CTL_EXE_PATH, NXR4CAL_EXE_PATH, PQ_PROBE_EXE_PATH}) {
    SCOPED_TRACE(exe);
    const std::vector<std::string> names = DllNames(exe);
    // A program with no imports read is objdump's output misread, not a clean program.
    EXPECT_NE(std::find(names.begin(), names.end(), "kernel32.dll"), names.end());
    for (const std::string& name : names) EXPECT_TRUE(kSystem.count(name)) << name;
  }
}

// What only some commands need is loaded by them: libpq's and OpenSSL's calls into Windows
// are delay-loaded, so that a command that never connects starts without Winsock or CNG.
TEST(WindowsImports, LeaveWhatOnlyConnectingCommandsNeedToTheirFirstCall) {
  const std::vector<std::string> names = DllNames(NXR4CTL_EXE_PATH);
  ASSERT_NE(std::find(names.begin(), names.end(), "kernel32.dll"), names.end());
  for (const char* late : {"ws2_32.dll", "bcrypt.dll", "crypt32.dll", "secur32.dll"})
    EXPECT_EQ(std::find(names.begin(), names.end(), late), names.end()) << late;
}

}  // namespace
