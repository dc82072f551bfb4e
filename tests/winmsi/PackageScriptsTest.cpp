// The zip as a technician unpacks it, and both scripts refusing a build that lacks a
// program rather than making a package without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "Packages.h"

namespace winmsi {
namespace {

namespace fs = std::filesystem;

TEST(WindowsZip, HoldsBothProgramsTheLicencesAndTheFontAndNothingElse) {
  const WorkDir work;
  const Outcome made =
      RunScript("build-zip.sh", {"--output", work.Path(), WINDOWS_BUILD}, work.Path() / "runs");
  ASSERT_EQ(made.status, 0) << Show(made);
  const fs::path zip = work.Path() / ("nxr4cal-" PROJECT_VERSION_TEXT "-x64.zip");
  EXPECT_EQ(made.out, zip.string() + "\n");
  ASSERT_TRUE(fs::exists(zip));

  const fs::path unpacked = work.Path() / "unpacked";
  fs::create_directories(unpacked);
  // The listing is checked apart from the unpacked files: comparing the full list catches an
  // extra, doubled or nested entry, which the loop over the expected contents further down would
  // pass over.
  const Outcome listed =
      RunProgram({"cmake", "-E", "tar", "tf", zip}, work.Path() / "runs", std::chrono::seconds(60));
  ASSERT_EQ(listed.status, 0) << Show(listed);
  Lines names;
  std::istringstream lines(listed.out);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  // Sorting makes the order of entries in the archive irrelevant. The order is by byte, so
  // capitals come first: OpenSSL-LICENSE.txt stands before ipag.ttf.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Lines{"IPA_Font_License.txt", "LICENSE.txt", "OpenSSL-LICENSE.txt", "ipag.ttf",
                          "libpq-COPYRIGHT.txt", "nxr4cal.exe", "nxr4ctl.exe"}));

  // tar unpacks into the current folder, hence the chdir. The path of the zip is resolved after
  // that change, so a relative one would be looked for under the unpacked folder.
  const Outcome unpack =
      RunProgram({"cmake", "-E", "chdir", unpacked, "cmake", "-E", "tar", "xf", zip},
                 work.Path() / "runs", std::chrono::seconds(60));
  ASSERT_EQ(unpack.status, 0) << Show(unpack);
  for (const auto& [name, source] : PackageContents(WINDOWS_BUILD))
    EXPECT_TRUE(ReadFile(unpacked / name) == ReadFile(source)) << name << " is not " << source;
}

struct Missing {
  const char* script;
  const char* program;
  const char* package;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Missing; a failing case is then named by its script and file.
void PrintTo(const Missing& c, std::ostream* os) {
  *os << c.script << " without " << c.program;
}

class ScriptRefuses : public ::testing::TestWithParam<Missing> {};

// The build lacks just the one file, so a refusal that names it on standard error can be put down
// to that file. The fixed version makes the package's name known beforehand, and standard output
// must stay empty so that a caller gets no path.
TEST_P(ScriptRefuses, ABuildWithoutAProgramNamingIt) {
  const Missing& c = GetParam();
  const WorkDir work;
  const fs::path build = work.Path() / "build";
  MakeStandInBuild(build, "", c.program);
  const Outcome o = RunScript(c.script, {"--version", "1.2.3", "--output", work.Path(), build},
                              work.Path() / "runs");
  EXPECT_NE(o.status, 0) << Show(o);
  EXPECT_NE(o.err.find(c.program), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_FALSE(fs::exists(work.Path() / c.package));
}

INSTANTIATE_TEST_SUITE_P(
    WindowsPackages, ScriptRefuses,
    ::testing::Values(Missing{"build-msi.sh", "nxr4cal.exe", "nxr4cal-1.2.3-x64.msi"},
                      Missing{"build-msi.sh", "nxr4ctl.exe", "nxr4cal-1.2.3-x64.msi"},
                      Missing{"build-zip.sh", "nxr4cal.exe", "nxr4cal-1.2.3-x64.zip"},
                      Missing{"build-zip.sh", "nxr4ctl.exe", "nxr4cal-1.2.3-x64.zip"},
                      Missing{"build-msi.sh", "ipag.ttf", "nxr4cal-1.2.3-x64.msi"},
                      Missing{"build-zip.sh", "IPA_Font_License.txt", "nxr4cal-1.2.3-x64.zip"},
                      Missing{"build-msi.sh", "libpq-COPYRIGHT.txt", "nxr4cal-1.2.3-x64.msi"},
                      Missing{"build-zip.sh", "OpenSSL-LICENSE.txt", "nxr4cal-1.2.3-x64.zip"}));

}  // namespace
}  // namespace winmsi
