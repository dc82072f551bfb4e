// The backup file as restore reads it (ctl::ParseBackup): what it takes is strict JSON of
// the shape backup writes, its values are the file's own, they pass the checks of a write
// and survive being backed up again; anything else is refused with words that name the
// file and can be printed safely, never with another exception.
#include <exception>
#include <string>
#include <string_view>

#include "BackupFile.h"
#include "Property.h"
#include "Protocol.h"
#include "Settings.h"

namespace {

constexpr const char* kFile = "unit.json";

// Structure as a second parser sees it: keys of the object, anything nested.
struct Shape : nlohmann::json_sax<nlohmann::json> {
  int depth = 0;
  bool nested = false, twice = false;
  std::vector<std::string> keys;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Open(); }
  bool end_object() override { return --depth, true; }
  bool start_array(std::size_t) override { return Open(); }
  bool end_array() override { return --depth, true; }
  bool key(string_t& key) override {
    if (depth == 1) {
      for (const auto& k : keys) twice |= k == key;
      keys.push_back(key);
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
  bool Open() {
    nested |= ++depth > 1;
    return true;
  }
};

bool Utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = c << 6 | (t & 0x3F);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// Nothing a terminal would act on: C0, DEL, C1, or a bidirectional control.
bool Printable(std::string_view s) {
  if (!Utf8(s)) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) return false;
    if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) return false;
    if (b == 0xE2 && i + 2 < s.size()) {
      const auto b1 = static_cast<unsigned char>(s[i + 1]),
                 b2 = static_cast<unsigned char>(s[i + 2]);
      if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9))
        return false;
    }
  }
  return true;
}

std::optional<ctl::Settings> Restored(std::string_view bytes, std::string& refusal) {
  try {
    return ctl::ParseBackup(bytes, kFile);
  } catch (const ctl::Refused& e) {
    refusal = e.what();
    return std::nullopt;
  }
}

bool Same(const ctl::Settings& a, const ctl::Settings& b) {
  return a.rateIndex == b.rateIndex && a.decimalPointIndex == b.decimalPointIndex &&
         a.fullScale == b.fullScale;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto broken = [&](const std::string& what) { fuzz::Broken(what, data, size); };
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string refusal;
  std::optional<ctl::Settings> settings;
  try {
    settings = Restored(bytes, refusal);
  } catch (const std::exception& e) {
    broken(std::string("restore ends with an exception other than a refusal: ") + e.what());
  }
  if (!settings) {
    if (refusal.find(kFile) == std::string::npos)
      broken("the refusal does not name the file: " + fuzz::Escaped(refusal));
    if (!Printable(refusal))
      broken("the refusal would reach the terminal raw: " + fuzz::Escaped(refusal));
    return 0;
  }

  // Strict: one flat object, every key once, UTF-8, no NUL, nothing after it.
  if (bytes.find('\0') != std::string_view::npos) broken("a file with a NUL byte was taken");
  if (!Utf8(bytes)) broken("a file that is no UTF-8 was taken");
  Shape shape;
  if (!nlohmann::json::sax_parse(data, data + size, &shape)) broken("taken, yet no JSON");
  if (shape.nested) broken("an object or list inside the object was taken");
  if (shape.twice) broken("a key given twice was taken");

  const ctl::Settings& s = *settings;
  if (s.rateIndex < 0 || s.rateIndex >= static_cast<int>(nxr4::kRateEntries.size()) ||
      s.decimalPointIndex < 0 || s.decimalPointIndex > 5 || s.fullScale < nxr4::kFullScaleMin ||
      s.fullScale > nxr4::kFullScaleMax)
    broken("settings outside the unit's bounds were taken");

  // The file's own values, not near ones: a fraction or another rate is never rounded in.
  const auto doc = nlohmann::json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) broken("taken although it is no JSON object");
  const auto& point = doc["decimal_point"];
  if (!point.is_number() || point.get<double>() != s.decimalPointIndex)
    broken("the decimal point taken is not the file's");
  if (!doc["rate_hz"].is_string() ||
      nxr4::RateIndexOfText(doc["rate_hz"].get<std::string>()) != s.rateIndex)
    broken("the rate taken is not the file's");
  const auto& scale = doc["full_scale"];
  if (scale.is_number() ? scale.get<double>() != s.fullScale
                        : !scale.is_string() || std::stol(scale.get<std::string>()) != s.fullScale)
    broken("the full scale taken is not the file's");

  // What write would take for the same values.
  try {
    const ctl::Settings typed =
        ctl::SettingsFromText(std::to_string(s.fullScale), std::to_string(s.decimalPointIndex),
                              std::string(nxr4::RateHz(s.rateIndex)));
    if (!Same(typed, s)) broken("write takes these values as other settings");
  } catch (const ctl::Refused& e) {
    broken(std::string("write refuses what restore took: ") + e.what());
  }
  const std::string line = nxr4::ConfigureLine(s.rateIndex, s.decimalPointIndex, s.fullScale);
  if (line.size() != 3 + 2 + nxr4::kFullScaleDigits)
    broken("the command line for these settings is \"" + fuzz::Escaped(line) + "\"");

  // Backed up again as backup writes it, with the file's other texts, it restores to the
  // same settings.
  nlohmann::json again = doc;
  ctl::PutSettings(again, s.decimalPointIndex, s.rateIndex, line.substr(5));
  const std::string text =
      again.dump(4, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string why;
  const auto back = Restored(text, why);
  if (!back || !Same(*back, s)) broken("backed up again, it restores otherwise: " + why);
  return 0;
}
