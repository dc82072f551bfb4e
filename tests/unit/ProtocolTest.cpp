/*
 * Pins down the text and codes of the protocol helpers, mostly by tables of input and expected
 * result. Rates are tested both as one-character codes and as typed text, and loads against a full
 * scale. The two kinds of rate lookup report failure differently: -1 for a code, an empty optional
 * for text.
 */
#include "Protocol.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

TEST(RateCodes, EveryEntryRoundTripsThroughItsCodeAndTenIsA) {
  for (int index = 0; index < static_cast<int>(nxr4::kRateEntries.size()); ++index) {
    const char code = nxr4::RateCodeOf(index);
    EXPECT_EQ(nxr4::RateIndexOf(code), index) << code;
  }
  EXPECT_EQ(nxr4::RateCodeOf(10), 'A');
  EXPECT_EQ(nxr4::RateCodeOf(9), '9');
  // Neighbours of the valid ranges: '/' comes just before '0', ':' just after '9' and 'B' just
  // after 'A', so plain character arithmetic without bounds would let them through.
  for (char bad : {':', 'a', 'B', '/', ' '}) EXPECT_EQ(nxr4::RateIndexOf(bad), -1) << bad;
}

TEST(DecimalPointCodes, OnlyZeroToFive) {
  EXPECT_EQ(nxr4::DecimalPointIndexOf('0'), 0);
  EXPECT_EQ(nxr4::DecimalPointIndexOf('5'), 5);
  for (char bad : {'6', '/', 'A', '\0'}) EXPECT_EQ(nxr4::DecimalPointIndexOf(bad), -1);
}

TEST(RateText, AcceptsTheListEntryWithOrWithoutItsUnit) {
  const struct {
    const char* text;
    std::optional<int> index;
  } cases[] = {
      {"960", 10},
      {"960Hz", 10},
      {"960hz", 10},
      {"4.7", 0},
      {"4.7Hz", 0},
      {"800", 9},
      {"10", 2},
      {"Hz", std::nullopt},
      {"", std::nullopt},
      {"961", std::nullopt},
      {"4,7", std::nullopt},
      {"960 Hz", std::nullopt},
  };
  // "10" is found by its text at index 2, while index 10 is the entry "960".
  for (const auto& c : cases) EXPECT_EQ(nxr4::RateIndexOfText(c.text), c.index) << c.text;
  EXPECT_EQ(nxr4::RateHz(0), "4.7");
  EXPECT_EQ(nxr4::RateHz(10), "960");
}

TEST(ConfigureLine, CodesAndSixDigits) {
  // Rate code A, decimal point 2 and 050000 padded to six digits make up the line.
  EXPECT_EQ(nxr4::ConfigureLine(10, 2, 50000), "CFGA2050000");
  EXPECT_EQ(nxr4::ConfigureLine(9, 0, nxr4::kFullScaleMin), "CFG90005000");
  EXPECT_EQ(nxr4::ConfigureLine(0, 5, nxr4::kFullScaleMax), "CFG05500000");
}

TEST(LoadBounds, BothEndsIncludedOnEitherSign) {
  // The lower bound is a whole-number eighth: 50000 / 8 = 6250, and 50007 / 8 = 6250.875 also
  // becomes 6250. The sign does not matter, and INT_MIN is there because its magnitude does not
  // fit an int.
  const struct {
    long long load;
    long long fullScale;
    nxr4::LoadBound bound;
  } cases[] = {
      {50000, 50000, nxr4::LoadBound::Inside},
      {-50000, 50000, nxr4::LoadBound::Inside},
      {50001, 50000, nxr4::LoadBound::AboveFullScale},
      {-50001, 50000, nxr4::LoadBound::AboveFullScale},
      {6250, 50000, nxr4::LoadBound::Inside},
      {-6250, 50000, nxr4::LoadBound::Inside},
      {6249, 50000, nxr4::LoadBound::BelowEighth},
      {-6249, 50000, nxr4::LoadBound::BelowEighth},
      {6250, 50007, nxr4::LoadBound::Inside},  // the eighth is truncated
      {0, 50000, nxr4::LoadBound::BelowEighth},
      {INT_MIN, 500000, nxr4::LoadBound::AboveFullScale},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nxr4::CheckLoad(c.load, c.fullScale), c.bound) << c.load << " / " << c.fullScale;
}

TEST(LoadLine, SentAsTyped) {
  // The sign and the leading zeros must survive, so the text is not to be turned into a number and
  // back.
  EXPECT_EQ(nxr4::LoadLine("+015000"), "CL+015000");
  EXPECT_EQ(nxr4::LoadLine("0050000"), "CL0050000");
}

}  // namespace
