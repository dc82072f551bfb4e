// The MSI in a Wine prefix of its own, as an administrator's script uses it: a silent
// install, an upgrade to a newer package, the older one refused afterwards, a silent
// uninstall; what each leaves in Program Files, the Start menu and installed programs, and
// that nothing is left at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

#include "Packages.h"
#include "ShellLink.h"

namespace winmsi {
namespace {

namespace fs = std::filesystem;

const char kUninstall[] = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)";
const char kInstallDir[] = R"(C:\Program Files\nxr4cal)";
const char kShortcut[] = "NXR4 Setup and Calibration.lnk";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A GUID as Windows Installer writes it into key names: each group reversed, the last
// two groups byte by byte.
std::string Squished(const std::string& guid) {
  std::string hex;
  for (char c : guid)
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  if (hex.size() != 32) return guid;
  std::string s = std::string(hex.rbegin() + 24, hex.rend()) +
                  std::string(hex.rbegin() + 20, hex.rbegin() + 24) +
                  std::string(hex.rbegin() + 16, hex.rbegin() + 20);
  for (std::size_t i = 16; i < 32; i += 2) s += {hex[i + 1], hex[i]};
  return s;
}

std::string UpgradeCode() {
  static const std::regex code(R"(UpgradeCode="([0-9A-F-]+)\")");
  std::smatch m;
  const std::string wxs = ReadFile(fs::path(SOURCE_DIR) / "packaging" / "nxr4cal.wxs");
  return std::regex_search(wxs, m, code) ? m[1].str() : std::string();
}

// Every path below `root`, files and folders.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    paths.insert(fs::relative(entry.path(), root).string());
  return paths;
}

struct Entry {
  std::string productCode;  // the entry's key
  WinePrefix::Values values;
};

class WindowsInstaller : public ::testing::Test {
 protected:
  WindowsInstaller() : prefix_(work_.Path() / "prefix") {}

  fs::path Build(const fs::path& build, const Lines& options) {
    Lines args = options;
    args.insert(args.end(), {"--output", (work_.Path() / "packages").string(), build.string()});
    const Outcome o = RunScript("build-msi.sh", args, work_.Path() / "runs");
    EXPECT_EQ(o.status, 0) << Show(o);
    std::string path = o.out;
    if (path.ends_with('\n')) path.pop_back();
    return path;
  }

  // Its log is `log`.
  Outcome Msiexec(const char* action, const fs::path& msi, const fs::path& log) {
    return prefix_.Run({"msiexec", action, WinePrefix::WindowsPath(msi), "/qn", "/l*v",
                        WinePrefix::WindowsPath(log)});
  }

  // The installed programs entries of this product.
  std::vector<Entry> Entries() const {
    std::vector<Entry> entries;
    for (const auto& [key, values] : prefix_.RegistryTree(kUninstall)) {
      const auto name = values.find("DisplayName");
      if (name == values.end() || name->second != "nxr4cal") continue;
      std::string code = key.substr(key.rfind('\\') + 1);
      std::erase(code, '{');
      std::erase(code, '}');
      entries.push_back({code, values});
    }
    return entries;
  }

  // The Start-menu shortcuts of that name, for all users and each user's own.
  std::vector<fs::path> Shortcuts() const {
    std::vector<fs::path> links;
    const fs::path menu = fs::path("Microsoft") / "Windows" / "Start Menu" / "Programs";
    std::vector<fs::path> folders = {prefix_.DriveC() / "ProgramData" / menu};
    for (const auto& user : fs::directory_iterator(prefix_.DriveC() / "users"))
      folders.push_back(user.path() / "AppData" / "Roaming" / menu);
    for (const auto& folder : folders)
      if (fs::exists(folder / kShortcut)) links.push_back(folder / kShortcut);
    return links;
  }

  // What a silent install of `version` from `contents` must have left; its entry.
  Entry ExpectInstalled(const Contents& contents, const std::string& version) const {
    const fs::path dir = prefix_.HostPath(kInstallDir);
    for (const auto& [name, source] : contents)
      EXPECT_TRUE(fs::exists(dir / name) && ReadFile(dir / name) == ReadFile(source))
          << dir / name << " is not " << source;
    EXPECT_EQ(Tree(dir).size(), contents.size()) << "more in " << dir;

    const auto links = Shortcuts();
    EXPECT_EQ(links.size(), 1u) << "shortcuts named " << kShortcut;
    for (const auto& link : links) {
      const auto target = ReadShellLink(link);
      EXPECT_TRUE(target.has_value()) << link << " is not a shortcut to a file";
      if (!target) continue;
      EXPECT_EQ(Lower(target->target), Lower(std::string(kInstallDir) + "\\nxr4cal.exe"));
      EXPECT_EQ(Lower(target->workingDirectory), Lower(std::string(kInstallDir) + "\\"));
    }

    const auto entries = Entries();
    EXPECT_EQ(entries.size(), 1u) << "entries in installed programs";
    if (entries.empty()) return {};
    const Entry& e = entries.front();
    const auto value = [&](const char* name) {
      const auto it = e.values.find(name);
      return it == e.values.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(value("DisplayVersion"), version);
    EXPECT_EQ(value("Publisher"), "nxr4cal authors");
    EXPECT_EQ(value("NoModify"), "0x1");
    // The icon Windows Installer keeps for the product, the project's own.
    const fs::path icon = prefix_.HostPath(value("DisplayIcon"));
    EXPECT_TRUE(!icon.empty() && fs::exists(icon) &&
                ReadFile(icon) == ReadFile(fs::path(SOURCE_DIR) / "packaging" / "nxr4cal.ico"))
        << "DisplayIcon " << value("DisplayIcon");
    return e;
  }

  std::string InstalledVersion() const {
    const Outcome o = prefix_.Run({std::string(kInstallDir) + "\\nxr4ctl.exe", "--version"});
    std::string out = o.out;
    std::erase(out, '\r');
    return o.status == 0 ? out : Show(o);
  }

  WorkDir work_;
  WinePrefix prefix_;
};

TEST_F(WindowsInstaller, InstallsUpgradesRefusesTheOlderAndUninstallsLeavingNothing) {
  const fs::path older = Build(WINDOWS_BUILD, {});
  ASSERT_EQ(older.filename(), "nxr4cal-" PROJECT_VERSION_TEXT "-x64.msi");
  const fs::path newerBuild = work_.Path() / "newer-build";
  MakeStandInBuild(newerBuild, "\nthe newer package\n");
  const fs::path newer = Build(newerBuild, {"--version", NEWER_VERSION_TEXT});
  ASSERT_EQ(newer.filename(), "nxr4cal-" NEWER_VERSION_TEXT "-x64.msi");
  const std::set<std::string> before = Tree(prefix_.DriveC());

  Entry first;
  {
    SCOPED_TRACE("installed");
    const Outcome o = Msiexec("/i", older, work_.Path() / "install.log");
    ASSERT_EQ(o.status, 0) << Show(o);
    first = ExpectInstalled(PackageContents(WINDOWS_BUILD), PROJECT_VERSION_TEXT);
    EXPECT_EQ(InstalledVersion(), "nxr4ctl " PROJECT_VERSION_TEXT "\n");
  }
  const Contents newerContents = PackageContents(newerBuild);
  Entry second;
  {
    SCOPED_TRACE("upgraded");
    const Outcome o = Msiexec("/i", newer, work_.Path() / "upgrade.log");
    ASSERT_EQ(o.status, 0) << Show(o);
    second = ExpectInstalled(newerContents, NEWER_VERSION_TEXT);
    EXPECT_NE(second.productCode, first.productCode);
    EXPECT_EQ(InstalledVersion(), "nxr4ctl " PROJECT_VERSION_TEXT "\n");
  }
  {
    SCOPED_TRACE("the older package over the newer");
    const fs::path log = work_.Path() / "downgrade.log";
    const Outcome o = Msiexec("/i", older, log);
    EXPECT_NE(o.status, 0) << Show(o);
    // Refused for the newer one found, not for any other reason.
    EXPECT_NE(ReadFile(log).find("WIX_DOWNGRADE_DETECTED = {" + second.productCode + "}"),
              std::string::npos)
        << ReadFile(log);
    ExpectInstalled(newerContents, NEWER_VERSION_TEXT);
  }
  {
    SCOPED_TRACE("uninstalled");
    const Outcome o = Msiexec("/x", newer, work_.Path() / "uninstall.log");
    ASSERT_EQ(o.status, 0) << Show(o);
    EXPECT_FALSE(fs::exists(prefix_.HostPath(kInstallDir)));
    EXPECT_TRUE(Shortcuts().empty());
    EXPECT_TRUE(Entries().empty());
    // Windows Installer's own folder, which Windows always has, Wine makes on first use.
    std::vector<std::string> left;
    for (const auto& path : Tree(prefix_.DriveC()))
      if (!before.contains(path) && path != "windows/Installer") left.push_back(path);
    EXPECT_TRUE(left.empty()) << "left in C: " << ::testing::PrintToString(left);

    // Not a value or key anywhere in the registry that names the product.
    const std::string registry = Lower(prefix_.RegistryText());
    ASSERT_FALSE(UpgradeCode().empty());
    for (const std::string& code : {first.productCode, second.productCode, UpgradeCode()}) {
      ASSERT_FALSE(code.empty());
      for (const std::string& needle : {code, Squished(code)})
        EXPECT_EQ(registry.find(Lower(needle)), std::string::npos) << needle << " is left";
    }
    EXPECT_EQ(registry.find("nxr4cal"), std::string::npos) << "nxr4cal is left";
  }
}

}  // namespace
}  // namespace winmsi
