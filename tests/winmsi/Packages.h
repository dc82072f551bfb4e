#pragma once

// The Windows packages as packaging/build-msi.sh and build-zip.sh make them, in a folder of
// the test's own.
#include <filesystem>
#include <map>
#include <string>

#include "Programs.h"

namespace winmsi {

// A folder of the running test under the build's test folder, empty at the start and
// removed at the end.
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Each file of a package (its name there) and the file it is made from.
using Contents = std::map<std::string, std::filesystem::path>;

// What goes into a package made from the Windows build `build`.
Contents PackageContents(const std::filesystem::path& build);

// packaging/SCRIPT ARGS as a user runs it.
Outcome RunScript(const std::string& script, const Lines& args,
                  const std::filesystem::path& scratch);

// A folder laid out as a Windows build's programs: copies of the real ones with `tail`
// added at the end (which Windows never reads: it follows the program's last section), so
// that the files differ from the real ones and still run. `without` is left out.
void MakeStandInBuild(const std::filesystem::path& dir, const std::string& tail,
                      const std::string& without = "");

}  // namespace winmsi
