// What nxr4ctl loads: a library that only some commands need is loaded by the command
// that gets there, never at start, and the command that needs it still finds it.
#include <cstdlib>
#include <string>
#include <vector>

#include "CtlFixture.h"

namespace ctltest {
namespace {

// The dynamic loader's own account of every library it initialises, on stderr, for the
// children started while this lives.
class LoaderAccount {
 public:
  LoaderAccount() { ::setenv("LD_DEBUG", "libs", 1); }
  ~LoaderAccount() { ::unsetenv("LD_DEBUG"); }
  LoaderAccount(const LoaderAccount&) = delete;
  LoaderAccount& operator=(const LoaderAccount&) = delete;
};

bool Initialised(const Outcome& o, const std::string& library) {
  const std::string said = "calling init: ";
  for (std::size_t at = o.err.find(said); at != std::string::npos; at = o.err.find(said, at + 1)) {
    const std::size_t end = o.err.find('\n', at);
    if (o.err.substr(at, end - at).find(library) != std::string::npos) return true;
  }
  return false;
}

TEST_F(CtlTest, LoadsLibcryptoOnlyToLinkOrCheckRecordLines) {
  ASSERT_FALSE(StartSim({}).empty());
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool hashes;  // links a record line to the one before (a SHA-256) or checks the links
  } cases[] = {
      {"version", {"--version"}, false},
      {"check without a record line", {"--no-record", "--port", "COM1", "check"}, false},
      // The first line of a record links to nothing.
      {"check with the record's first line", {"--port", "COM1", "check"}, false},
      {"a second line, chained to the first", {"--port", "COM1", "check"}, true},
      {"verify, which hashes every line again", {"verify"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o;
    {
      const LoaderAccount account;
      o = Run(c.args);
    }
    ASSERT_EQ(o.status, 0) << o.err;
    // The account is there at all: the C library is always initialised.
    ASSERT_TRUE(Initialised(o, "libc.so")) << o.err;
    EXPECT_EQ(Initialised(o, "libcrypto.so"), c.hashes);
    if (c.args[0] == "verify") {
      EXPECT_NE(o.out.find("intact:"), std::string::npos) << o.out;
    }
  }
  // The late-loaded hasher linked the second line to the first.
  const auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].at("prev").is_null());
  EXPECT_EQ(records[1].at("prev").get<std::string>().size(), 64u);
}

}  // namespace
}  // namespace ctltest
