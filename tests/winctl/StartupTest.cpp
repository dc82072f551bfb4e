// What nxr4ctl.exe loads: a DLL that only some commands need is loaded by the command that
// gets there, never at start (bcrypt.dll brings GnuTLS with it under Wine), and the
// command that needs it still finds it.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "Ser2Net.h"
#include "WineCtl.h"

namespace winctl {
namespace {

// Wine's own account of every DLL it loads, on stderr, for the programs started while
// this lives.
class LoaderAccount {
 public:
  LoaderAccount() { ::setenv("WINEDEBUG", "+loaddll", 1); }
  ~LoaderAccount() { ::unsetenv("WINEDEBUG"); }
  LoaderAccount(const LoaderAccount&) = delete;
  LoaderAccount& operator=(const LoaderAccount&) = delete;
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Whether Wine reported loading the DLL (a system32 name such as "bcrypt.dll").
bool Loaded(const Outcome& o, const std::string& dll) {
  return Lower(o.err).find("\\system32\\\\" + dll) != std::string::npos;
}

TEST_F(WinCtlTest, LoadsBcryptAndWinsockOnlyWhenTheCommandGetsThere) {
  const std::string device = StartSim({"--detail", "W219"}, 5);
  ASSERT_FALSE(device.empty());
  const nettest::Ser2Net server(scratch_.Path() / "ser2net", device);
  const struct {
    const char* name;
    Lines args;
    bool bcrypt;   // writes a record line (its random id, its link) or checks the links
    bool network;  // talks to a device server
  } cases[] = {
      {"check on a COM port, no record line",
       {"--no-record", "--port", "COM5", "check"},
       false,
       false},
      // The first line of a record links to nothing, but its id is drawn from CNG too.
      {"check with the record's first line", {"--port", "COM5", "check"}, true, false},
      {"a second line, chained to the first", {"--port", "COM5", "check"}, true, false},
      {"verify, which hashes every line again", {"verify"}, true, false},
      {"read through a device server, no record line",
       {"--no-record", "--json", "--port", server.Rfc2217Url(), "read"},
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o;
    {
      const LoaderAccount account;
      o = Run(c.args);
    }
    ASSERT_EQ(o.status, 0) << Show(o);
    // The account is there at all: kernel32.dll is always loaded.
    ASSERT_TRUE(Loaded(o, "kernel32.dll")) << Show(o);
    EXPECT_EQ(Loaded(o, "bcrypt.dll"), c.bcrypt) << o.err;
    EXPECT_EQ(Loaded(o, "ws2_32.dll"), c.network) << o.err;
    if (c.network) {
      EXPECT_EQ(JsonOf(o.out)["detail"], "W219") << Show(o);
    }
  }
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0]["prev"].is_null());
  EXPECT_EQ(records[1]["prev"].get<std::string>().size(), 64u);
}

}  // namespace
}  // namespace winctl
