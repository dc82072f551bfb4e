// What a process of its own sees: its Unicode command line, and UTF-8 output as it wrote it
// into a file, a pipe or NUL, none of which is a terminal.
#include <gtest/gtest.h>

#include "Child.h"
#include "Roles.h"

namespace wintest {
namespace {

const std::string kPrinted = std::string(kJapanese) + "\n";

TEST(Arguments, ArriveAsTheUnicodeTheyWereTypedIn) {
  // Quoting as cmd.exe passes it on: spaces, an embedded quote, an empty argument.
  const ChildOutcome child = RunChild(
      LR"(child-args --operator "佐藤 一郎" --reference 証明書12 )"
      LR"(backup 𠮷田\校正前.json "a\"b" "")");
  EXPECT_EQ(child.status, 0u) << child.err;
  EXPECT_EQ(child.out,
            "child-args\n--operator\n佐藤 一郎\n--reference\n証明書12\nbackup\n"
            "𠮷田\\校正前.json\na\"b\n\n");
}

struct Destination {
  const char* name;
  Output output;
  bool readable;
};

TEST(Output, IsTheUtf8AsWrittenAndNoTerminalOutsideAConsole) {
  // A file as well as a pipe gets LF alone, as on Linux; NUL is a character device, as a
  // console is, but shows nothing.
  const Destination cases[] = {
      {"file", Output::File, true},
      {"pipe", Output::Pipe, true},
      {"NUL", Output::Nul, false},
  };
  for (const auto& c : cases) {
    const ChildOutcome child = RunChild(L"child-print", {c.output});
    EXPECT_EQ(child.status, kNotOnTerminal) << c.name;
    if (c.readable) {
      EXPECT_EQ(child.out, kPrinted) << c.name;
    }
    EXPECT_EQ(child.err, "") << c.name;
  }
}

}  // namespace
}  // namespace wintest
