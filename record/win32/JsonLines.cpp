// The Windows build reads the record with the library that writes it: a line at a time
// into a document, then field by field as the Linux build's reader does.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "ReaderBackEnd.h"
#include "RecordFields.h"

namespace record::reading {

namespace {

using nlohmann::json;

struct Nlohmann {
  static std::optional<std::string> Text(const json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get_ref<const json::string_t&>();
  }

  static std::int64_t Number(const json& value) {
    if (value.is_number_unsigned()) {
      const auto whole = value.get<std::uint64_t>();
      if (whole <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(whole);
      return fields::CutShort(static_cast<double>(whole));
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) return fields::CutShort(value.get<double>());
    return 0;
  }

  static std::optional<std::int64_t> Whole(const json& value) {
    if (value.is_number_unsigned()) {
      const auto whole = value.get<std::uint64_t>();
      if (whole > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(whole);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
  }

  static bool Null(const json& value) { return value.is_null(); }

  template <class Each>
  static bool Fields(const json& value, Each&& each) {
    if (!value.is_object()) return false;
    for (auto field = value.cbegin(); field != value.cend(); ++field) each(field.key(), *field);
    return true;
  }

  template <class Each>
  static void Items(const json& value, Each&& each) {
    if (!value.is_array()) return;
    for (const json& item : value) each(item);
  }
};

// A document built as nlohmann-json builds it, within the limits of the Linux build's
// parser, so that a line that is no JSON there is none here either: a whole number fits in
// 64 bits, and there are at most 1024 levels, a plain value in the deepest counting as one.
class WithinLimits : public nlohmann::detail::json_sax_dom_parser<json> {
  using Base = nlohmann::detail::json_sax_dom_parser<json>;

 public:
  explicit WithinLimits(json& document) : Base(document, false) {}

  bool null() { return Fits() && Base::null(); }
  bool boolean(bool value) { return Fits() && Base::boolean(value); }
  bool number_integer(json::number_integer_t value) {
    return Fits() && Base::number_integer(value);
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return Fits() && Base::number_unsigned(value);
  }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    if (text.find_first_of(".eE") == json::string_t::npos) return false;  // too large
    return Fits() && Base::number_float(value, text);
  }
  bool string(json::string_t& value) { return Fits() && Base::string(value); }
  bool start_object(std::size_t size) { return Enter() && Base::start_object(size); }
  bool end_object() {
    --depth_;
    return Base::end_object();
  }
  bool start_array(std::size_t size) { return Enter() && Base::start_array(size); }
  bool end_array() {
    --depth_;
    return Base::end_array();
  }

 private:
  static constexpr std::size_t kLevels = 1024;
  bool Fits() const { return depth_ < kLevels; }
  bool Enter() { return ++depth_ <= kLevels; }
  std::size_t depth_ = 0;
};

}  // namespace

struct LineParser::State {};

LineParser::LineParser() = default;
LineParser::~LineParser() = default;

Line LineParser::Parse(std::string_view line, Record& r) {
  // nlohmann-json would pass over a byte order mark; the Linux build does not.
  if (line.starts_with("\xEF\xBB\xBF")) return Line::NotJson;
  json document;
  WithinLimits builder(document);
  if (!json::sax_parse(line.begin(), line.end(), &builder)) return Line::NotJson;
  return fields::RecordOf<Nlohmann>(document, r) ? Line::Record : Line::NotOurs;
}

bool LineParser::ParseLink(std::string_view line, fields::LinkFields& link) {
  if (line.starts_with("\xEF\xBB\xBF")) return false;
  json document;
  WithinLimits builder(document);
  if (!json::sax_parse(line.begin(), line.end(), &builder)) return false;
  fields::LinkOf<Nlohmann>(document, link);
  return true;
}

Loaded CopyForParsing(std::string_view text) {
  auto copy = std::make_shared<std::string>(text);
  const std::string_view bytes(*copy);
  return Loaded{std::move(copy), bytes};
}

}  // namespace record::reading
