#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace ctl {

// A value the tool refuses before anything is written to the unit (exit status 2).
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The unit's three display settings, each inside its bounds.
struct Settings {
  int rateIndex = 0;
  int decimalPointIndex = 0;
  int fullScale = 0;
};

// From write's options: a full scale of 5000 to 500000, a decimal point 0 to 5 (or its
// list entry such as 1000.00), a rate as a list entry (960, 960Hz, 4.7). Throws Refused.
Settings SettingsFromText(const std::string& fullScale, const std::string& decimalPoint,
                          const std::string& rate);
// From a backup file's object, with the same bounds. Throws Refused.
Settings SettingsFromJson(const nlohmann::json& object);

// "decimal_point", "rate_hz" and "full_scale" as JSON keys; the full scale is six characters.
void PutSettings(nlohmann::json& object, int decimalPointIndex, int rateIndex,
                 const std::string& fullScale);
// The same for people, one line each.
std::string SettingsLines(int decimalPointIndex, int rateIndex, const std::string& fullScale);

// A load as the window takes it for the unit: a sign and six digits.
bool IsLoadText(const std::string& text);

}  // namespace ctl
