/*
 * Turns the three display settings from text or JSON into two list indices and a number, and back
 * into JSON keys or lines for people. Both ways in end at SettingsFromText: SettingsFromJson
 * checks only presence and type and then passes text on, so the bounds are tested in one place. A
 * failed check throws Refused, so a caller gets a complete Settings or none.
 */
#include "Settings.h"

#include <cmath>
#include <optional>

#include "Exception.h"
#include "Protocol.h"
#include "StrToInt.h"

namespace ctl {

namespace {

int FullScale(const std::string& text) {
  const std::string bounds = " (" + std::to_string(nxr4::kFullScaleMin) + " to " +
                             std::to_string(nxr4::kFullScaleMax) + ")";
  int value = 0;
  try {
    // A failed conversion becomes a Refused with the bounds in it; other exceptions pass through
    // untouched.
    value = fw::StrToInt(text);
  } catch (const fw::EConvertError&) {
    throw Refused("full scale '" + text + "' is not a whole number" + bounds);
  }
  // Both bounds are themselves allowed values.
  if (value > nxr4::kFullScaleMax) throw Refused("full scale " + text + " is too large" + bounds);
  if (value < nxr4::kFullScaleMin) throw Refused("full scale " + text + " is too small" + bounds);
  return value;
}

int DecimalPoint(const std::string& text) {
  // A single digit is the index itself: "3" gives '3' - '0' = 3. Other text must equal a list
  // entry exactly, and that entry's position is the index.
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '5') return text[0] - '0';
  for (std::size_t i = 0; i < nxr4::kDecimalPointEntries.size(); ++i)
    if (nxr4::kDecimalPointEntries[i] == text) return static_cast<int>(i);
  throw Refused("decimal point '" + text + "' is not 0 to 5 (digits behind the point)");
}

int Rate(const std::string& text) {
  // The optional is tested for presence, not for its value, so index 0 counts as found.
  if (const auto index = nxr4::RateIndexOfText(text)) return *index;
  std::string list;
  for (std::size_t i = 0; i < nxr4::kRateEntries.size(); ++i)
    list += (i == 0 ? "" : ", ") + std::string(nxr4::RateHz(static_cast<int>(i)));
  throw Refused("rate '" + text + "' is not one of " + list + " (Hz)");
}

// A JSON number without a fraction, in a range where the checks can say what is wrong.
std::optional<long long> WholeNumber(const nlohmann::json& value) {
  if (!value.is_number()) return std::nullopt;
  const double d = value.get<double>();
  // The range test is negated so that NaN, which fails both comparisons, is refused as well; it
  // also keeps the cast below within long long. 960.0 equals its floor and passes, 4.7 against 4
  // does not.
  if (!(d > -1e12 && d < 1e12) || d != std::floor(d)) return std::nullopt;
  return static_cast<long long>(d);
}

}  // namespace

Settings SettingsFromText(const std::string& fullScale, const std::string& decimalPoint,
                          const std::string& rate) {
  // The window's order of checks: rate, decimal point, full scale.
  Settings s;
  // The first bad value throws, so with several wrong the message is about the rate.
  s.rateIndex = Rate(rate);
  s.decimalPointIndex = DecimalPoint(decimalPoint);
  s.fullScale = FullScale(fullScale);
  return s;
}

Settings SettingsFromJson(const nlohmann::json& object) {
  const auto member = [&object](const char* key) {
    // A missing key becomes a JSON null, which is neither text nor number, so it ends in the same
    // refusal as a wrong type.
    const auto it = object.find(key);
    return it != object.end() ? *it : nlohmann::json();
  };
  const nlohmann::json rate = member("rate_hz");
  const nlohmann::json point = member("decimal_point");
  const nlohmann::json scale = member("full_scale");
  if (!rate.is_string()) throw Refused("\"rate_hz\" is missing or not a text such as \"960\"");
  const auto pointNumber = WholeNumber(point);
  if (!pointNumber) throw Refused("\"decimal_point\" is missing or not a whole number from 0 to 5");
  // Six characters as the unit sent them; a number typed by hand does as well.
  std::string fullScale;
  if (scale.is_string()) {
    fullScale = scale.get<std::string>();
  } else if (const auto number = WholeNumber(scale)) {
    fullScale = std::to_string(*number);
  } else {
    throw Refused("\"full_scale\" is missing or not six digits");
  }
  // The point goes back to text so that its range is checked there: 7 passes WholeNumber, becomes
  // "7" and is refused by DecimalPoint.
  return SettingsFromText(fullScale, std::to_string(*pointNumber), rate.get<std::string>());
}

void PutSettings(nlohmann::json& object, int decimalPointIndex, int rateIndex,
                 const std::string& fullScale) {
  object["decimal_point"] = decimalPointIndex;
  object["rate_hz"] = std::string(nxr4::RateHz(rateIndex));
  object["full_scale"] = fullScale;
}

std::string SettingsLines(int decimalPointIndex, int rateIndex, const std::string& fullScale) {
  // The index is used as it comes; the caller must pass one inside the list.
  return "decimal point: " + std::to_string(decimalPointIndex) + " (" +
         std::string(nxr4::kDecimalPointEntries[static_cast<std::size_t>(decimalPointIndex)]) +
         ")\nrate: " + std::string(nxr4::RateHz(rateIndex)) + " Hz\nfull scale: " + fullScale;
}

bool IsLoadText(const std::string& text) {
  // The length is compared before text[0] is read. "-12a456" gets past the sign and fails at the
  // letter.
  if (text.size() != nxr4::kLoadLength || (text[0] != '+' && text[0] != '-')) return false;
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace ctl
