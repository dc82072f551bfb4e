#pragma once

// Programs the installer tests start: the packaging scripts, and Windows programs under
// Wine in a prefix of the test's own. Output goes to files, never to a pipe: the first
// Wine process of a prefix leaves services that hold its standard output open.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Child.h"

namespace winmsi {

using Lines = std::vector<std::string>;

using testsupport::Outcome;
using testsupport::ReadFile;
using testsupport::Show;

// PROGRAM ARGS with its output in files of `scratch`, ended (with its process group)
// after `limit`.
Outcome RunProgram(const Lines& argv, const std::filesystem::path& scratch,
                   std::chrono::seconds limit);

// A Wine prefix made for one test under `path`, and removed with it: what is installed
// there touches no other test's prefix.
class WinePrefix {
 public:
  explicit WinePrefix(std::filesystem::path path);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  // A Windows program (a path inside the prefix or one Wine finds) with its arguments.
  Outcome Run(const Lines& args, std::chrono::seconds limit = std::chrono::seconds(120)) const;
  std::filesystem::path DriveC() const { return path_ / "drive_c"; }
  // C:\... as the file in the prefix; Z:\... for a file of this machine.
  std::filesystem::path HostPath(const std::string& windowsPath) const;
  static std::string WindowsPath(const std::filesystem::path& hostPath);

  // Every subkey of `key` (recursively) with its values, from `reg query /s`.
  using Values = std::map<std::string, std::string>;
  std::map<std::string, Values> RegistryTree(const std::string& key) const;
  // The whole registry as regedit exports it, narrowed to ASCII.
  std::string RegistryText() const;

 private:
  std::filesystem::path path_;
  std::filesystem::path scratch_;
};

}  // namespace winmsi
