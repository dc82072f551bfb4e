/*
 * Converts the unit's settings between code characters, list indexes and text, builds the command
 * lines that carry values, and checks a load against the full scale. Codes and typed text are
 * checked, giving -1 or no value when unknown. The way back from index to code checks nothing, so
 * callers must pass indexes in range.
 */
#include "Protocol.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace nxr4 {

int RateIndexOf(char code) noexcept {
  if (code == 'A') return 10;
  if (code >= '0' && code <= '9') return code - '0';
  return -1;
}

char RateCodeOf(int index) noexcept {
  return index == 10 ? 'A' : static_cast<char>('0' + index);
}

int DecimalPointIndexOf(char code) noexcept {
  return code >= '0' && code <= '5' ? code - '0' : -1;
}

char DecimalPointCodeOf(int index) noexcept {
  return static_cast<char>('0' + index);
}

std::optional<int> RateIndexOfText(std::string_view text) {
  std::string hz(text);
  if (hz.size() > 2) {
    std::string tail = hz.substr(hz.size() - 2);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == "hz") hz.resize(hz.size() - 2);
  }
  for (std::size_t i = 0; i < kRateEntries.size(); ++i) {
    // The number must match as text: "7.5" is found, "7.50" is not.
    if (RateHz(static_cast<int>(i)) == hz) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string_view RateHz(int index) {
  std::string_view entry = kRateEntries.at(static_cast<std::size_t>(index));
  entry.remove_suffix(2);
  return entry;
}

std::string ConfigureLine(int rateIndex, int decimalPointIndex, int fullScale) {
  char line[kLineBuffer];
  // Rate 10, decimal point 3 and 5000 give "CFGA3005000", 11 characters.
  std::snprintf(line, sizeof line, "CFG%c%c%06d", RateCodeOf(rateIndex),
                DecimalPointCodeOf(decimalPointIndex), fullScale);
  return line;
}

std::string LoadLine(std::string_view load) {
  return std::string(kLoad.text) + std::string(load);
}

LoadBound CheckLoad(std::int64_t load, std::int64_t fullScale) noexcept {
  const std::int64_t magnitude = std::llabs(load);
  if (magnitude > fullScale) return LoadBound::AboveFullScale;
  // Integer division truncates: a full scale of 5001 gives 625, so 625 is inside and 624 is below.
  if (magnitude < fullScale / 8) return LoadBound::BelowEighth;
  return LoadBound::Inside;
}

}  // namespace nxr4
