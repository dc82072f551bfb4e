/*
 * Reads and writes a station file as one whole JSON object, and reports trouble as a FileError
 * whose text Where puts together.
 */
#include "Store.h"

#include <system_error>

#include "PathText.h"
#include "SafeSave.h"

namespace standards {

std::string Where(const std::filesystem::path& file, std::string_view why) {
  return record::PathText(file) + ": " + std::string(why);
}

nlohmann::json LoadObject(const std::filesystem::path& file) {
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling one counts as there and goes on to
  // ReadWhole instead of passing for an empty object. A path that cannot be looked up for another
  // reason, such as no permission, goes there too.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
    if (!ec || ec == std::errc::no_such_file_or_directory) return nlohmann::json::object();
  }
  std::string text;
  if (const auto why = files::ReadWhole(record::PathText(file), text))
    throw FileError("cannot read " + Where(file, *why));
  // Strict: a key twice keeps its last value, but text after the object, or bytes that are
  // no UTF-8, make it no file of ours.
  nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
  if (object.is_discarded()) throw FileError(Where(file, "not valid JSON"));
  if (!object.is_object()) throw FileError(Where(file, "not a JSON object"));
  return object;
}

void SaveObject(const std::filesystem::path& file, const nlohmann::json& object) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw FileError("cannot make the folder " + Where(file.parent_path(), ec.message()));
  // With strict, dump throws on a string that is not UTF-8, and so before SaveWhole is called.
  const std::string text = object.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  if (const auto why = files::SaveWhole(record::PathText(file), text + "\n"))
    throw FileError("cannot write " + Where(file, *why));
}

}  // namespace standards
