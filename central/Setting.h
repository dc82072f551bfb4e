#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Which central record this station ships to, and under which name: central.json in the
// station's config folder ($XDG_CONFIG_HOME/nxr4cal, %APPDATA%\nxr4cal on Windows):
//   {"conninfo": "host=... sslmode=verify-full ...", "station": "bench-3"}
// Never a password: libpq's password file or service file holds it.
namespace central {

struct Setting {
  std::string conninfo;
  std::string station;
};

std::filesystem::path SettingPath();

// None when no central record is set. Throws standards::FileError when the file is there
// but is not one of ours, or holds a password after all.
std::optional<Setting> LoadSetting();
void SaveSetting(const Setting& setting);  // throws standards::FileError

// Why a connection string may not be used: libpq cannot read it, or it holds a password
// (which would then sit in a file, a command line or a trace). None when it is fit.
std::optional<std::string> ConninfoProblem(const std::string& conninfo);

// Why a text cannot be a station's name (1 to 200 bytes of UTF-8 without control
// characters); none when it can.
std::optional<std::string> StationProblem(const std::string& name);

// The station's name when the setting gives none: the machine's host name.
std::string DefaultStation();

}  // namespace central
