/*
 * Gives each test its own folder, runs the packaging scripts and makes altered builds for them to
 * package. PackageContents is the one list behind it: the tests compare packages against it, and
 * MakeStandInBuild copies by it, so a file added there reaches both.
 */
#include "Packages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace winmsi {

namespace fs = std::filesystem;

WorkDir::WorkDir() {
  // There is a current test only while one runs, its fixture's construction included, so a WorkDir
  // cannot be a global.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Names of parameterised tests hold slashes, which would nest folders: the suite
  // WindowsPackages/ScriptRefuses becomes WindowsPackages_ScriptRefuses.
  for (char& c : name)
    if (c == '/') c = '_';
  path_ = fs::path(WORK_DIR) / name;
  fs::remove_all(path_);
  fs::create_directories(path_);
}

WorkDir::~WorkDir() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Contents PackageContents(const fs::path& build) {
  return {{"nxr4cal.exe", build / "app" / "nxr4cal.exe"},
          {"nxr4ctl.exe", build / "ctl" / "nxr4ctl.exe"},
          {"LICENSE.txt", fs::path(SOURCE_DIR) / "LICENSE"},
          {"ipag.ttf", build / "ctl" / "ipag.ttf"},
          {"IPA_Font_License.txt", build / "ctl" / "IPA_Font_License.txt"},
          {"OpenSSL-LICENSE.txt", build / "ctl" / "OpenSSL-LICENSE.txt"},
          {"libpq-COPYRIGHT.txt", build / "ctl" / "libpq-COPYRIGHT.txt"}};
}

Outcome RunScript(const std::string& script, const Lines& args, const fs::path& scratch) {
  Lines argv = {"bash", (fs::path(SOURCE_DIR) / "packaging" / script).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, scratch, std::chrono::seconds(120));
}

void MakeStandInBuild(const fs::path& dir, const std::string& tail, const std::string& without) {
  for (const auto& [name, source] : PackageContents(WINDOWS_BUILD)) {
    if (name == "LICENSE.txt" || name == without) continue;  // the licence is the source's
    if (!fs::exists(source)) throw std::runtime_error(source.string() + " is not built");
    // Keeping the source's parent folder, such as app for nxr4cal.exe, lets PackageContents(dir)
    // find the copies.
    const fs::path copy = dir / source.parent_path().filename() / name;
    fs::create_directories(copy.parent_path());
    std::ofstream out(copy, std::ios::binary);
    out << ReadFile(source) << (name.ends_with(".exe") ? tail : "");
    // Flushing here brings out a write error that the stream's destructor would swallow.
    if (!out.flush()) throw std::runtime_error("cannot write " + copy.string());
  }
}

}  // namespace winmsi
