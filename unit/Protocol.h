#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the NXR4 unit understands: command lines, reply lengths, silence limits, the codes
// of its settings and the bounds the tools hold values to. The window and nxr4ctl both
// speak through these, so the two can never disagree with each other or with the unit.
namespace nxr4 {

// One command as sent (the text, CR added by the exchange), the number of reply
// characters before the terminating byte, and how long the unit may stay silent.
struct Command {
  std::string_view text;
  int replyLength;
  std::uint32_t limitMs;
};

inline constexpr Command kPresence{"?", 2, 100};
inline constexpr Command kIdentifier{"U?", 4, 100};
inline constexpr Command kDetail{"V?", 4, 100};
inline constexpr Command kDecimalPointQuery{"DP?", 2, 100};
inline constexpr Command kRateQuery{"F?", 2, 100};
inline constexpr Command kFullScaleQuery{"D?", 6, 100};
inline constexpr Command kWriteEnable{"SON", 2, 100};
// Prefixes: the rest of the line is built by ConfigureLine and LoadLine.
inline constexpr Command kConfigure{"CFG", 2, 2000};
inline constexpr Command kZero{"CZ", 2, 6000};
inline constexpr Command kLoad{"CL", 2, 6000};

inline constexpr std::string_view kAccepted = "OK";
inline constexpr std::string_view kUnitIdentifier = "NXR4";

// The exchanges' buffers: the longest line ("CFG" + 8) with CR and NUL fits with room.
inline constexpr std::size_t kLineBuffer = 16;

// Measuring frequency: the rate code is the index into this list, '0'..'9', then 'A'.
inline constexpr std::array<std::string_view, 11> kRateEntries{
    "4.7Hz", "7.5Hz", "10Hz", "20Hz", "50Hz", "60Hz", "100Hz", "200Hz", "400Hz", "800Hz", "960Hz"};
// Decimal point: digits behind the point, code '0'..'5', shown as the display would.
inline constexpr std::array<std::string_view, 6> kDecimalPointEntries{
    "100000", "10000.0", "1000.00", "100.000", "10.0000", "1.00000"};

// -1 for a character that is no rate (or decimal-point) code.
int RateIndexOf(char code) noexcept;
char RateCodeOf(int index) noexcept;
int DecimalPointIndexOf(char code) noexcept;
char DecimalPointCodeOf(int index) noexcept;

// A rate as people write it ("960", "960Hz", "4.7", "4.7hz"): its index, or none.
std::optional<int> RateIndexOfText(std::string_view text);
// The list entry without its unit: "4.7", "960".
std::string_view RateHz(int index);

// Full-scale values the unit takes, and the digits it keeps them in.
inline constexpr int kFullScaleMin = 5000;
inline constexpr int kFullScaleMax = 500000;
inline constexpr std::size_t kFullScaleDigits = 6;

// "CFG" + rate code + decimal-point code + the value in six digits; the indexes and the
// value must already be inside their bounds.
std::string ConfigureLine(int rateIndex, int decimalPointIndex, int fullScale);

// A load value is typed as a sign and six digits and sent behind "CL" as it stands.
inline constexpr std::size_t kLoadLength = 7;
std::string LoadLine(std::string_view load);

// |load| must lie between a truncated eighth of the full scale and the full scale itself,
// both ends included; the magnitude is taken in 64 bits (-2147483648 has none in 32).
enum class LoadBound { Inside, AboveFullScale, BelowEighth };
LoadBound CheckLoad(std::int64_t load, std::int64_t fullScale) noexcept;

}  // namespace nxr4
