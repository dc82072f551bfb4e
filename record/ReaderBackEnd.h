#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "Record.h"
#include "RecordFields.h"

// The reader's parts that depend on the system (getting the file's bytes) or on the JSON
// library (what it needs behind the bytes, and parsing a line). Reader.cpp joins them.
namespace record::reading {

// Bytes to parse, with whatever the parser needs behind them, and what keeps them.
struct Loaded {
  std::shared_ptr<const void> owner;
  std::string_view bytes;
};

// The file's bytes, read under a shared lock so that a line being appended is either all
// there or not yet. None when there is no such file; std::system_error when it cannot be
// read.
std::optional<Loaded> Load(const std::filesystem::path& file);

// A copy of text the parser can read.
Loaded CopyForParsing(std::string_view text);

enum class Line { Record, NotJson, NotOurs };

// What a reader says of a line that is no record (Reader.cpp), and whether a line (without
// its line end) is blank and so neither record nor warning.
const char* WhyNot(Line line);
bool IsBlank(std::string_view line);

// Parses one line at a time, keeping its buffers between lines. A line must lie within
// the bytes of a Loaded.
class LineParser {
 public:
  LineParser();
  ~LineParser();
  LineParser(const LineParser&) = delete;
  LineParser& operator=(const LineParser&) = delete;

  // Fills r (a fresh record) when the line is one.
  Line Parse(std::string_view line, Record& r);
  // Only the line's link (link.object: whether it is an object); false when it is no JSON.
  bool ParseLink(std::string_view line, fields::LinkFields& link);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace record::reading
