#include "BackupFile.h"

#include <nlohmann/json.hpp>
#include <set>

#include "TerminalText.h"

namespace ctl {

namespace {

using nlohmann::json;

[[noreturn]] void NotABackup(const std::string& file, const std::string& why) {
  throw Refused(record::TerminalText(file + " is not a backup: " + why));
}

// The library's words without its "[json.exception.parse_error.101] " in front.
std::string LibraryWords(const json::exception& e) {
  const std::string why = e.what();
  const std::size_t tag = why.find("] ");
  return tag == std::string::npos ? why : why.substr(tag + 2);
}

void RequireUtf8(std::string_view bytes, const std::string& file) {
  // The library's own check of the text it would write: every byte of the file at once,
  // not only those inside strings.
  try {
    (void)json(std::string(bytes)).dump();
  } catch (const json::type_error& e) {
    NotABackup(file, "not UTF-8 text (" + LibraryWords(e) + ")");
  }
}

json ParseStrictly(std::string_view bytes, const std::string& file) {
  std::set<std::string> keys;
  const json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        // Depth 0 is the object itself; a backup holds nothing inside it.
        if (depth > 0)
          NotABackup(file, event == json::parse_event_t::object_start
                               ? "an object inside the object (a backup holds numbers and texts)"
                               : "a list inside the object (a backup holds numbers and texts)");
        break;
      case json::parse_event_t::key:
        if (!keys.insert(parsed.get<std::string>()).second)
          NotABackup(file, "the key \"" + parsed.get<std::string>() + "\" is there twice");
        [[fallthrough]];
      case json::parse_event_t::value:
        if (parsed.is_string() &&
            parsed.get_ref<const std::string&>().find('\0') != std::string::npos)
          NotABackup(file, "a text holds a NUL character (\\u0000)");
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return json::parse(bytes.begin(), bytes.end(), check);
  } catch (const json::parse_error& e) {
    const std::string words = LibraryWords(e);
    if (words.find("expected end of input") != std::string::npos)
      NotABackup(file, "more after the object, at byte " + std::to_string(e.byte));
    NotABackup(file, words);
  } catch (const json::exception& e) {  // a number too large for a double
    NotABackup(file, LibraryWords(e));
  }
}

}  // namespace

Settings ParseBackup(std::string_view bytes, const std::string& fileName) {
  // The library would stop at a NUL and take what came before it as the whole file.
  if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
    NotABackup(fileName, "a NUL byte at byte " + std::to_string(nul + 1));
  RequireUtf8(bytes, fileName);
  const json object = ParseStrictly(bytes, fileName);
  if (!object.is_object()) NotABackup(fileName, "no JSON object");
  try {
    return SettingsFromJson(object);
  } catch (const Refused& e) {
    throw Refused(record::TerminalText(fileName + ": " + e.what()));
  }
}

}  // namespace ctl
