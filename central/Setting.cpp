/*
 * Loads, checks and saves the setting that names the central record and this station. LoadSetting
 * passes both texts through ConninfoProblem and StationProblem and throws the reason they return
 * as a FileError. Checking the connection string needs libpq's table of calls but opens no
 * connection.
 */
#include "Setting.h"

#include "Pq.h"

#include <memory>

#include "ConfigFolder.h"
#include "Connection.h"
#include "Identity.h"
#include "PassFile.h"
#include "Store.h"

namespace central {

namespace {

std::optional<std::string> ProblemOf(const std::string& conninfo) {
  if (conninfo.empty()) return "the connection string is empty";
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, decltype(&::PQconninfoFree)> options(
      Pq().PQconninfoParse(conninfo.c_str(), &error), Pq().PQconninfoFree);
  // On failure libpq returns no options and an error text that the caller must free; the text is
  // null too when memory ran out.
  if (!options) {
    if (error) Pq().PQfreemem(error);
    // libpq's own words would quote part of the string, which may hold a secret.
    return "libpq cannot read the connection string: it is keyword=value pairs or a "
           "postgresql:// URI";
  }
  // libpq lists the keywords it knows, with a null val where nothing is set, and ends the list
  // with a null keyword.
  for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
    if (std::string_view(o->keyword) == "password" && o->val && *o->val)
      return std::string(
                 "the connection string holds a password; it would be kept in the "
                 "station's files and seen in its command lines. Put the password in "
                 "libpq's password file (") +
             PassFileText() + ") or a service file instead";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ConninfoProblem(const std::string& conninfo) {
  try {
    return ProblemOf(conninfo);
  } catch (const Failure& f) {
    // Pq() throws when libpq cannot be had; here that becomes a reason like the others, so
    // LoadSetting reports it as a FileError.
    return f.what();
  }
}

std::optional<std::string> StationProblem(const std::string& name) {
  if (name.empty() || name.size() > 200) return "a station's name is 1 to 200 bytes";
  // The bytes are read as unsigned: in a signed char those of UTF-8 letters, such as 0xC3, would
  // be negative and count as below 0x20.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return "a station's name has no control characters";
  return std::nullopt;
}

std::string DefaultStation() {
  const std::string host = record::HostName();
  return host.empty() ? std::string("station") : host;
}

std::optional<Setting> LoadSetting() {
  const std::filesystem::path file = SettingPath();
  const nlohmann::json object = standards::LoadObject(file);
  if (object.empty()) return std::nullopt;
  const auto conninfo = object.find("conninfo");
  if (conninfo == object.end() || !conninfo->is_string())
    throw standards::FileError(standards::Where(file, "no \"conninfo\" text"));
  Setting s;
  s.conninfo = conninfo->get<std::string>();
  if (const auto problem = ConninfoProblem(s.conninfo))
    throw standards::FileError(standards::Where(file, *problem));
  const auto station = object.find("station");
  // A station that is absent or not text falls back to the default, which then has to pass the
  // same check.
  s.station = station != object.end() && station->is_string() ? station->get<std::string>()
                                                              : DefaultStation();
  if (const auto problem = StationProblem(s.station))
    throw standards::FileError(standards::Where(file, *problem));
  return s;
}

void SaveSetting(const Setting& setting) {
  // Nothing is checked here: a value the two checks refuse would be stored and make the next
  // LoadSetting throw.
  standards::SaveObject(SettingPath(),
                        {{"conninfo", setting.conninfo}, {"station", setting.station}});
}

}  // namespace central
