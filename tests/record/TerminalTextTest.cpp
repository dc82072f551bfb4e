// What reaches a terminal from a record or a file: nothing that moves the cursor, clears
// the screen, breaks a line or turns the text around; readable text as it is.
#include <gtest/gtest.h>

#include "TerminalText.h"

namespace record {
namespace {

TEST(TerminalText, EscapesWhatATerminalWouldActOnAndKeepsText) {
  const struct {
    const char* name;
    // A std::string, not a char pointer, so that the row with a NUL inside can give its length and
    // keep the five characters after it.
    std::string in;
    // A backslash already in the input is not doubled, so the output is meant for reading and
    // cannot be turned back into the original without doubt.
    std::string out;
  } cases[] = {
      {"plain ASCII", "COM5 /dev/ttyUSB0", "COM5 /dev/ttyUSB0"},
      {"Japanese", "荷重校正エラー 佐藤", "荷重校正エラー 佐藤"},
      {"other scripts and emoji", "Ünïcødé ✓ 😀", "Ünïcødé ✓ 😀"},
      {"backslash as it is", R"(C:\cert\12)", R"(C:\cert\12)"},
      {"clear screen", "a\x1B[2Jb", "a\\x1B[2Jb"},
      {"line end and tab", "one\r\ntwo\t", "one\\x0D\\x0Atwo\\x09"},
      {"DEL and bell", "\x7F\x07", "\\x7F\\x07"},
      {"NUL inside", std::string("cut\0short", 9), "cut\\x00short"},
      {"C1 CSI (U+009B) as UTF-8",
       "x\xC2\x9B"
       "2Jy",
       "x\\x9B2Jy"},
      {"NBSP is text",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},
      {"right-to-left override", "file\xE2\x80\xAEtxt.exe", "file\\u202Etxt.exe"},
      {"every embedding and override",
       "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE",
       "\\u202A\\u202B\\u202C\\u202D\\u202E"},
      {"isolates", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
       "\\u2066\\u2067\\u2068\\u2069"},
      {"neighbours of the ranges stay", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      {"stray continuation byte", "a\x80z", "a\\x80z"},
      {"Latin-1 byte", "caf\xE9", "caf\\xE9"},
      {"cut-short sequence at the end", "ab\xE2\x80", "ab\\xE2\\x80"},
      {"overlong ESC", "\xC1\x9B", "\\xC1\\x9B"},
      {"overlong slash", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"empty", "", ""},
  };
  // The row name is printed on failure, since the strings themselves may be hard to tell apart.
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.in), c.out) << c.name;
}

}  // namespace
}  // namespace record
