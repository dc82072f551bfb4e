// A backup file's bytes taken strictly: what backup writes comes back, anything else is
// refused in words that name the file and reach a terminal harmless.
#include "BackupFile.h"

#include <gtest/gtest.h>

#include <string>

namespace ctl {
namespace {

using namespace std::string_literals;

// Nine keys, of which decimal_point, full_scale and rate_hz are the settings and the other six
// only inform. The full scale is text padded to six digits, and a line break follows the closing
// brace, which the parser has to accept.
const std::string kWritten = R"({
    "decimal_point": 1,
    "detail": "S100",
    "device": "/dev/pts/3",
    "full_scale": "020000",
    "identifier": "NXR4",
    "port": "COM2",
    "program": "nxr4ctl 0.4.0",
    "rate_hz": "200",
    "time": "2025-05-01T09:30:00Z"
}
)";

// What the message may hold: nothing a terminal acts on, and no NUL to cut it short.
void ExpectHarmless(const std::string& message) {
  for (const char c : message) {
    // Where char is signed, a byte from 0x80 up would be negative and so count as below 0x20.
    // Without the cast, a message with Japanese text in UTF-8 would fail.
    const auto byte = static_cast<unsigned char>(c);
    // Line breaks and tabs are among the bytes refused, so a message is also a single line.
    EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "byte " << int(byte) << " raw in: " << message;
  }
  // The right-to-left override is three bytes, each above 0x7F, so the loop lets it through and it
  // has to be looked for by itself.
  EXPECT_EQ(message.find("\xE2\x80\xAE"), std::string::npos) << "U+202E raw in: " << message;
}

TEST(ParseBackup, WhatBackupWritesAndWhatAHandWritesComeBack) {
  const struct {
    const char* name;
    std::string bytes;
    // The rate is expected as its place in the list of rates, not in Hz: "4.7" is 0, "10" is 2,
    // "200" is 7 and "960" is 10. The full scale is a number whether the file has the text
    // "020000" or a bare 5000, and a decimal point of 5.0 counts as 5.
    int fullScale, decimalPoint, rateIndex;
  } cases[] = {
      {"as backup writes it", kWritten, 20000, 1, 7},
      {"the three alone", R"({"decimal_point":0,"rate_hz":"960","full_scale":"050000"})", 50000, 0,
       10},
      {"a number for the full scale, CRLF",
       "{\r\n\"full_scale\": 5000,\r\n\"decimal_point\": 5.0,\r\n\"rate_hz\": \"4.7\"\r\n}\r\n",
       5000, 5, 0},
      {"a byte-order mark first", "\xEF\xBB\xBF" + kWritten, 20000, 1, 7},
      {"Japanese in a text",
       R"({"decimal_point":0,"rate_hz":"10","full_scale":"050000","detail":"試験"})", 50000, 0, 2},
  };
  for (const auto& c : cases) {
    try {
      // The bytes are passed in directly, so "unit.json" is only the name used in messages and no
      // such file is opened.
      const Settings s = ParseBackup(c.bytes, "unit.json");
      EXPECT_EQ(s.fullScale, c.fullScale) << c.name;
      EXPECT_EQ(s.decimalPointIndex, c.decimalPoint) << c.name;
      EXPECT_EQ(s.rateIndex, c.rateIndex) << c.name;
    } catch (const Refused& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
    }
  }
}

TEST(ParseBackup, AnythingElseIsRefusedNamingTheFileAndTheProblem) {
  // These are 55 bytes, and the positions in the table depend on it. With both braces the object
  // is 57 bytes, so a NUL right after it is byte 58, counted from 1. The position of the invalid
  // 0xFF is counted from 0 instead: 56 bytes up to the comma and 12 for the start of the detail
  // give index 68.
  const std::string three = R"("decimal_point":0,"rate_hz":"960","full_scale":"050000")";
  const struct {
    const char* name;
    // A std::string and not a plain literal, because some rows hold a NUL. Those rows are built
    // with the s suffix or by adding the character, since a conversion from a char pointer would
    // stop at the NUL and test something shorter.
    std::string bytes;
    std::string says;
  } cases[] = {
      {"the same key twice, another value", "{" + three + R"(,"full_scale":"500000"})",
       "is not a backup: the key \"full_scale\" is there twice"},
      {"an informative key twice", "{" + three + R"(,"port":"COM1","port":"COM1"})",
       "the key \"port\" is there twice"},
      {"a NUL after the object, then more", "{" + three + "}\0{\"full_scale\":\"500000\"}"s,
       "is not a backup: a NUL byte at byte 58"},
      {"a NUL inside a text", R"({"decimal_point":0,"rate_hz":"96)"s + '\0' + R"(0"})",
       "a NUL byte at byte 33"},
      {"an escaped NUL inside a text", "{" + three + R"(,"detail":"S1\u0000"})",
       "a text holds a NUL character (\\u0000)"},
      {"text after the object", "{" + three + "} {}", "more after the object, at byte 59"},
      {"a second line after it", "{" + three + "}\nx\n", "more after the object"},
      {"a byte that is no UTF-8", "{" + three + ",\"detail\":\"S\xFF\"}",
       "not UTF-8 text (invalid UTF-8 byte at index 68: 0xFF)"},
      {"an overlong form", "{" + three + ",\"detail\":\"\xC0\xAF\"}", "not UTF-8 text"},
      {"a surrogate", "{" + three + ",\"detail\":\"\xED\xA0\x80\"}", "not UTF-8 text"},
      {"cut in a character", "{" + three + ",\"detail\":\"\xE6\x97\"}", "not UTF-8 text"},
      {"an object inside", "{" + three + R"(,"x":{"a":1}})", "an object inside the object"},
      {"a list inside", "{" + three + R"(,"x":[1]})", "a list inside the object"},
      {"a list", "[1, 2]", "no JSON object"},
      {"nothing at all", "", "is not a backup: "},
      {"a number past a double", R"({"decimal_point":1e400,"rate_hz":"960","full_scale":"050000"})",
       "is not a backup: number overflow"},
      {"a value out of bounds", R"({"decimal_point":0,"rate_hz":"960","full_scale":"600000"})",
       "unit.json: full scale 600000 is too large"},
      {"a setting missing", R"({"decimal_point":0,"rate_hz":"960"})", "\"full_scale\" is missing"},
  };
  for (const auto& c : cases) {
    try {
      ParseBackup(c.bytes, "unit.json");
      ADD_FAILURE() << c.name << ": taken";
    } catch (const Refused& e) {
      const std::string message = e.what();
      // Only a part is compared, as some of the wording around it comes from the JSON library.
      // That the file's name comes first is checked separately.
      EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
      EXPECT_TRUE(message.starts_with("unit.json")) << c.name << ": " << message;
      ExpectHarmless(message);
    }
  }
}

// A value that would clear the screen or turn the line around reaches the terminal escaped,
// whether it came raw (a syntax error quotes it) or as a JSON escape (a bound names it).
TEST(ParseBackup, ValuesFromTheFileAreEscapedInTheMessage) {
  const struct {
    const char* name;
    // The literal with the override is split after \xAE on purpose: a hex escape takes in as many
    // hex digits as follow, so "069" directly behind it would become part of the escape.
    std::string bytes;
    // The doubled backslashes stand for single ones: the message must hold the visible characters
    // \x1B, not the byte 0x1B.
    std::string says;
  } cases[] = {
      {"an escape sequence by JSON escape",
       R"({"decimal_point":0,"rate_hz":"\u001b[2J\u001b[H","full_scale":"050000"})",
       "rate '\\x1B[2J\\x1B[H' is not one of"},
      {"a right-to-left override",
       "{\"decimal_point\":0,\"rate_hz\":\"\xE2\x80\xAE"
       "069\","
       "\"full_scale\":\"050000\"}",
       "rate '\\u202E069' is not one of"},
      {"a C1 control", R"({"decimal_point":0,"rate_hz":"960","full_scale":"\u009b2J"})",
       "full scale '\\x9B2J' is not a whole number"},
      {"a raw escape in a text", "{\"decimal_point\":0,\"rate_hz\":\"\x1B[2J\"}",
       "is not a backup"},
  };
  for (const auto& c : cases) {
    try {
      ParseBackup(c.bytes, "unit.json");
      ADD_FAILURE() << c.name << ": taken";
    } catch (const Refused& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
      // Finding the escaped form is not enough, because the raw value might appear a second time
      // elsewhere in the message.
      ExpectHarmless(message);
    }
  }
  // The file's own name is text from outside too.
  try {
    // The name holds the sequence that sets a terminal's title. "[]" is valid JSON but no object,
    // so it is refused and the name gets into a message.
    ParseBackup("[]", "evil\x1B]0;title\x07.json");
    ADD_FAILURE() << "a list taken";
  } catch (const Refused& e) {
    EXPECT_NE(std::string(e.what()).find("evil\\x1B]0;title\\x07.json"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace ctl
