/*
 * Checks how full scale, decimal point and rate are turned into a Settings value, from three texts
 * or from a JSON object, and which text passes as a load. Either source ends in a full scale in
 * plain numbers and an index each for decimal point and rate, or in a Refused exception that tells
 * the reason. Each test walks a table, and refusals are compared by the start of their message, so
 * a row may give just the part that matters.
 */
#include "Settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace ctl {
namespace {

TEST(Settings, TextsWithinTheirBoundsBecomeIndexes) {
  const struct {
    const char* fullScale;
    const char* decimalPoint;
    const char* rate;
    int fs, dp, rateIndex;
  } cases[] = {
      {"5000", "0", "4.7", 5000, 0, 0},
      {"500000", "5", "960Hz", 500000, 5, 10},
      {"050000", "1000.00", "800", 50000, 2, 9},
      {"+12345", "1.00000", "10hz", 12345, 5, 2},
  };
  for (const auto& c : cases) {
    const Settings s = SettingsFromText(c.fullScale, c.decimalPoint, c.rate);
    EXPECT_EQ(s.fullScale, c.fs) << c.fullScale;
    EXPECT_EQ(s.decimalPointIndex, c.dp) << c.decimalPoint;
    EXPECT_EQ(s.rateIndex, c.rateIndex) << c.rate;
  }
}

// Both ends of the range are tried one step outside. 2147483648 is one more than a 32-bit int
// holds, so it is refused as a number before the range is looked at. Leading zeros are fine in a
// full scale, but "05" is no decimal point.
TEST(Settings, OutOfBoundsIsRefusedWithTheReason) {
  const struct {
    const char* fullScale;
    const char* decimalPoint;
    const char* rate;
    const char* says;
  } cases[] = {
      {"4999", "0", "960", "full scale 4999 is too small (5000 to 500000)"},
      {"500001", "0", "960", "full scale 500001 is too large (5000 to 500000)"},
      {"2147483648", "0", "960", "full scale '2147483648' is not a whole number"},
      {" 5000", "0", "960", "full scale ' 5000' is not a whole number"},
      {"50000", "-1", "960", "decimal point '-1' is not 0 to 5"},
      {"50000", "05", "960", "decimal point '05' is not 0 to 5"},
      {"50000", "0", "0",
       "rate '0' is not one of 4.7, 7.5, 10, 20, 50, 60, 100, 200, 400, 800, 960"},
      // The window's order: the rate is looked at first.
      {"1", "9", "1", "rate '1' is not one of"},
  };
  for (const auto& c : cases) {
    try {
      SettingsFromText(c.fullScale, c.decimalPoint, c.rate);
      // Without this line a row that throws nothing would pass unnoticed.
      ADD_FAILURE() << "accepted " << c.fullScale << " " << c.decimalPoint << " " << c.rate;
    } catch (const Refused& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.says)) << e.what();
    }
  }
}

// The fields differ in the types they take: full scale may be a string or a number, decimal point
// must be a whole number, and rate must be a string. A field of the wrong type is reported as
// missing. 1e300 has no fraction but fits no int, so it is refused before any range check.
TEST(Settings, BackupObjectsAreCheckedTheSameWay) {
  const struct {
    const char* json;
    const char* says;  // empty: accepted
  } cases[] = {
      {R"({"decimal_point":2,"rate_hz":"960","full_scale":"050000"})", ""},
      {R"({"decimal_point":2,"rate_hz":"960","full_scale":50000})", ""},
      {R"({"decimal_point":2,"rate_hz":"960"})", "\"full_scale\" is missing"},
      {R"({"decimal_point":"2","rate_hz":"960","full_scale":"050000"})",
       "\"decimal_point\" is missing or not a whole number"},
      {R"({"decimal_point":2.5,"rate_hz":"960","full_scale":"050000"})",
       "\"decimal_point\" is missing or not a whole number"},
      {R"({"decimal_point":1e300,"rate_hz":"960","full_scale":"050000"})",
       "\"decimal_point\" is missing or not a whole number"},
      {R"({"decimal_point":6,"rate_hz":"960","full_scale":"050000"})", "decimal point '6'"},
      {R"({"decimal_point":2,"rate_hz":960,"full_scale":"050000"})", "\"rate_hz\" is missing"},
      {R"({"decimal_point":2,"rate_hz":"960","full_scale":"05A000"})",
       "full scale '05A000' is not a whole number"},
      {R"({"decimal_point":2,"rate_hz":"960","full_scale":4999})", "full scale 4999 is too small"},
  };
  for (const auto& c : cases) {
    const nlohmann::json object = nlohmann::json::parse(c.json);
    // The accepted rows describe the same settings, with full scale once as text and once as a
    // number, so one set of expected values serves them.
    if (*c.says == '\0') {
      const Settings s = SettingsFromJson(object);
      EXPECT_EQ(s.fullScale, 50000) << c.json;
      EXPECT_EQ(s.decimalPointIndex, 2) << c.json;
      EXPECT_EQ(s.rateIndex, 10) << c.json;
      continue;
    }
    try {
      SettingsFromJson(object);
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const Refused& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.says)) << e.what();
    }
  }
}

// The form alone counts, not the value: "-000000" passes, while "0050000" has the right seven
// characters but no sign.
TEST(Settings, LoadTextIsASignAndSixDigits) {
  for (const char* good : {"+050000", "-000000", "+999999"}) EXPECT_TRUE(IsLoadText(good)) << good;
  for (const char* bad : {"050000", "0050000", "+05000", "+0500000", "*050000", "+05 000", ""})
    EXPECT_FALSE(IsLoadText(bad)) << bad;
}

}  // namespace
}  // namespace ctl
