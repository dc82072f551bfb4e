// The history reads many thousands of lines at a time: a parser built for that reads
// them, field by field in one pass.
#include <simdjson.h>

#include <string>

#include "ReaderBackEnd.h"
#include "RecordFields.h"

namespace record::reading {

namespace {

namespace dom = simdjson::dom;

struct Simdjson {
  static std::optional<std::string> Text(dom::element value) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
    // Copied out because the view points into the parser's own buffers, which the next parse
    // overwrites.
    return std::string(text);
  }

  // A whole number above INT64_MAX fails get_int64 but passes get_double, so 9223372036854775808
  // reaches CutShort as a double. A value that is no number gives 0.
  static std::int64_t Number(dom::element value) {
    std::int64_t number = 0;
    if (value.get_int64().get(number) == simdjson::SUCCESS) return number;
    double real = 0;
    if (value.get_double().get(real) == simdjson::SUCCESS) return fields::CutShort(real);
    return 0;
  }

  // Stricter than Number: 3.0, a string or a whole number above INT64_MAX gives none instead of a
  // converted value.
  static std::optional<std::int64_t> Whole(dom::element value) {
    std::int64_t number = 0;
    if (value.get_int64().get(number) != simdjson::SUCCESS) return std::nullopt;
    return number;
  }

  static bool Null(dom::element value) { return value.is_null(); }

  template <class Each>
  static bool Fields(dom::element value, Each&& each) {
    dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) return false;
    // Fields come in the line's order, and a key that occurs twice is passed on twice.
    for (const dom::key_value_pair field : object) each(field.key, field.value);
    return true;
  }

  template <class Each>
  static void Items(dom::element value, Each&& each) {
    dom::array array;
    // Anything but an array calls nothing, just as an empty array does.
    if (value.get_array().get(array) != simdjson::SUCCESS) return;
    for (const dom::element item : array) each(item);
  }
};

}  // namespace

// Kept between lines so that its buffers are reused. Elements point into them, so a document is
// good only until the next parse.
struct LineParser::State {
  dom::parser parser;
};

LineParser::LineParser() : state_(std::make_unique<State>()) {}
LineParser::~LineParser() = default;

// The parser reads a little past the end of the line: the padding of a Loaded.
Line LineParser::Parse(std::string_view line, Record& r) {
  dom::element document;
  // With false, simdjson parses the caller's bytes in place instead of making a padded copy.
  if (state_->parser.parse(line.data(), line.size(), false).get(document) != simdjson::SUCCESS)
    return Line::NotJson;
  return fields::RecordOf<Simdjson>(document, r) ? Line::Record : Line::NotOurs;
}

// True says only that the line is JSON, whatever LinkOf found in it.
bool LineParser::ParseLink(std::string_view line, fields::LinkFields& link) {
  dom::element document;
  if (state_->parser.parse(line.data(), line.size(), false).get(document) != simdjson::SUCCESS)
    return false;
  fields::LinkOf<Simdjson>(document, link);
  return true;
}

Loaded CopyForParsing(std::string_view text) {
  auto padded = std::make_shared<std::string>(text);
  padded->resize(text.size() + simdjson::SIMDJSON_PADDING);
  // Taken after the resize, which may move the bytes, and without the padding: 100 bytes of text
  // give a view of 100.
  const std::string_view bytes(padded->data(), text.size());
  return Loaded{std::move(padded), bytes};
}

}  // namespace record::reading
