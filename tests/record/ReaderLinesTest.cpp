// How the reader takes a line apart: wrong types, repeated keys, escapes, and what is no
// JSON at all. The Linux and the Windows build read with different JSON libraries; both
// run these cases, so a line reads alike on either.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "Reader.h"
#include "Record.h"

namespace record {
namespace {

// The fields without braces, so that a case can put more behind them, or break the line, before it
// is closed.
const std::string kCore =
    R"("time":"2025-05-01T00:10:00.000Z","program":"nxr4ctl","operation":"zero","result":"ok")";

// What kCore reads as. The two must be changed together, since the cases compare whole records.
Record Core() {
  Record r;
  r.time = *ParseUtc("2025-05-01T00:10:00.000Z");
  r.program = "nxr4ctl";
  r.operation = Operation::Zero;
  r.ok = true;
  return r;
}

TEST(ReaderLines, ValuesOfEveryTypeReadAlike) {
  const struct {
    const char* name;
    std::string fields;  // behind the core ones
    // Sets only what the added fields should change in Core(). One that does nothing says that a
    // value of the wrong type reads as if the key weren't there. A duration outside 64 bits is
    // brought to the nearest end, while a seq outside them is dropped.
    std::function<void(Record&)> expect;
  } cases[] = {
      {"nothing more", "", [](Record&) {}},
      {"a number as text is no number", R"("speed":"fast")", [](Record&) {}},
      {"a negative number", R"("duration_ms":-5)", [](Record& r) { r.durationMs = -5; }},
      {"a real duration is cut short", R"("duration_ms":12.9)",
       [](Record& r) { r.durationMs = 12; }},
      {"an exponent", R"("duration_ms":1.5e3)", [](Record& r) { r.durationMs = 1500; }},
      {"whole numbers at the ends of 64 bits",
       R"("duration_ms":-9223372036854775808,"unknown":18446744073709551615)",
       [](Record& r) { r.durationMs = INT64_MIN; }},
      {"above 64 bits, the top end", R"("duration_ms":18446744073709551615)",
       [](Record& r) { r.durationMs = INT64_MAX; }},
      {"below 64 bits, the bottom end", R"("duration_ms":-1e300)",
       [](Record& r) { r.durationMs = INT64_MIN; }},
      {"a number too small for a real is zero", R"("duration_ms":1e-400)",
       [](Record& r) { r.durationMs = 0; }},
      {"1024 levels, a plain value the deepest",
       R"("x":)" + std::string(1022, '[') + "1" + std::string(1022, ']'), [](Record&) {}},
      {"null and numbers are no text", R"("by_id":null,"operator":5,"message":false)",
       [](Record&) {}},
      {"only the text among the commands", R"("commands":[1,"SON",null,["CZ"],{"a":"b"},"CZ"])",
       [](Record& r) {
         // The CZ inside the inner list is not picked up; the one kept is the last element, and
         // the order stays.
         r.commands = {"SON", "CZ"};
       }},
      {"commands that are no list", R"("commands":"SON")", [](Record&) {}},
      {"a chained line's link", R"("seq":7,"prev":"ab12")",
       [](Record& r) {
         // The reader takes the text of prev as it stands, though ab12 is too short for a hash;
         // judging the link is left to verify.
         r.seq = 7;
         r.prev = "ab12";
       }},
      {"the chain's first line", R"("seq":1,"prev":null)", [](Record& r) { r.seq = 1; }},
      {"a seq that is no whole number is none", R"("seq":7.5,"prev":5)", [](Record&) {}},
      {"a seq as text is none", R"("seq":"7")", [](Record&) {}},
      {"a seq beyond 64 bits is none", R"("seq":18446744073709551615)", [](Record&) {}},
      {"settings that are no object", R"("settings":[2,"960","050000"],"before":null)",
       [](Record&) {}},
      {"settings with wrong and missing parts",
       R"("settings":{"decimal_point":2.7,"rate_hz":960,"extra":1})",
       [](Record& r) {
         // The decimal point 2.7 is cut to 2. The rate is a number where text is wanted and the
         // third part is missing, so both stay empty, and the unknown key changes nothing.
         r.settings = Settings{2, "", ""};
       }},
      {"a key given twice counts with its last value",
       R"("message":"first","commands":["A"],"message":"second","commands":["B","C"])",
       [](Record& r) {
         // The later list replaces the earlier one instead of adding to it, so the A is gone.
         r.message = "second";
         r.commands = {"B", "C"};
       }},
      {"escapes", R"("message":"tab\there \"q\" \\ \/ \u00e9\u65e5 \ud83d\ude00")",
       [](Record& r) { r.message = "tab\there \"q\" \\ / é日 😀"; }},
      {"UTF-8 as it is", R"("operator":"佐藤","reference":"証明書 No.5")",
       [](Record& r) {
         r.operatorName = "佐藤";
         r.reference = "証明書 No.5";
       }},
      {"unknown keys and spaces around", R"( "future" : {"x":[1,2]} , "host" : "bench-3" )",
       [](Record& r) { r.host = "bench-3"; }},
  };
  for (const auto& c : cases) {
    // The comma goes in only when fields follow, because a comma before the closing brace would
    // make the whole line unreadable. The line has no line end, and must still be read.
    const std::string line = "{" + kCore + (c.fields.empty() ? "" : ",") + c.fields + "}";
    const Records records = ParseRecords(line);
    ASSERT_EQ(records.entries.size(), 1u) << c.name;
    Record expected = Core();
    c.expect(expected);
    EXPECT_EQ(records.entries[0].record, expected)
        << c.name << "\n  read: " << ToJson(records.entries[0].record).dump();
  }
}

TEST(ReaderLines, WhatIsNoWholeJsonIsSkippedAsSuch) {
  const std::string whole = "{" + kCore + "}";
  const struct {
    const char* name;
    // Several cases sit just past a limit that the test above still accepts. The outer object is
    // level 1, so 1022 lists put a plain value on level 1024, and 1023 lists put it on 1025.
    // Likewise 18446744073709551615 is read, and one more is not.
    std::string line;
  } cases[] = {
      {"cut short", whole.substr(0, whole.size() - 1)},
      {"a byte order mark in front", "\xEF\xBB\xBF" + whole},
      {"two on one line", whole + whole},
      {"something behind", whole + " x"},
      {"a comma too many", "{" + kCore + ",}"},
      {"single quotes", "{'time':'2025-05-01T00:10:00.000Z'}"},
      {"a comment", "{" + kCore + "/* c */}"},
      {"a bare word", "{" + kCore + R"(,"speed":NaN})"},
      {"a number too large for any", "{" + kCore + R"(,"speed":1e400})"},
      {"a whole number beyond 64 bits", "{" + kCore + R"(,"speed":18446744073709551616})"},
      {"a negative one beyond 64 bits", "{" + kCore + R"(,"speed":-9223372036854775809})"},
      {"a plain value below the 1024th level",
       "{" + kCore + R"(,"x":)" + std::string(1023, '[') + "1" + std::string(1023, ']') + "}"},
      {"more than 1024 levels",
       "{" + kCore + R"(,"x":)" + std::string(1023, '[') + "[]" + std::string(1023, ']') + "}"},
      {"a control character unescaped in a string", "{" + kCore + ",\"message\":\"a\tb\"}"},
      {"bytes that are no UTF-8", "{" + kCore + ",\"message\":\"\xff\xfe\"}"},
      {"half a surrogate pair", "{" + kCore + R"(,"message":"\ud83d"})"},
      {"a zero byte", "{" + kCore + std::string(",\"message\":\"a\0b\"}", 17)},
  };
  for (const auto& c : cases) {
    const Records records = ParseRecords(whole + "\n" + c.line + "\n" + whole + "\n");
    EXPECT_EQ(records.entries.size(), 2u) << c.name;
    ASSERT_EQ(records.skipped.size(), 1u) << c.name;
    EXPECT_EQ(records.skipped[0].line, 2u) << c.name;
    // One reason serves all these cases, whichever way the text fails to be JSON.
    EXPECT_EQ(records.skipped[0].why, "not a whole record (cut short, or not JSON)") << c.name;
  }
}

TEST(ReaderLines, JsonThatIsNoRecordIsSkippedAsForeign) {
  // All of these are whole JSON, so the reason differs from that for a broken line. The last one
  // has the core fields one level down, where the reader doesn't look for them.
  const std::string cases[] = {
      "[1,2]", "\"text\"", "42", "null", "{}", R"({"record":{)" + kCore + "}}",
  };
  for (const std::string& line : cases) {
    const Records records = ParseRecords(line);
    EXPECT_TRUE(records.entries.empty()) << line;
    ASSERT_EQ(records.skipped.size(), 1u) << line;
    EXPECT_EQ(records.skipped[0].why, "not a record of nxr4cal or nxr4ctl") << line;
  }
}

}  // namespace
}  // namespace record
