/*
 * Checks which device path portmap::Resolve gives for a port name, and which folder portmap::Dir
 * reports. The fixture points XDG_CONFIG_HOME at a scratch folder for each test and afterwards
 * restores the variable, so the user's own port map plays no part.
 */
#include "PortMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PortMapTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv; an empty optional means the
    // variable was unset, not blank.
    if (old != nullptr) saved_ = old;
    root_ = fs::temp_directory_path() / ("portmap-test-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "nxr4cal" / "ports");
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    // Removes the symlinks themselves, not what they point to.
    fs::remove_all(root_);
  }
  fs::path root_;
  std::optional<std::string> saved_;
};

TEST_F(PortMapTest, ComNamesGoThroughTheMapElseToTtyS) {
  fs::create_symlink("/dev/null", root_ / "nxr4cal" / "ports" / "COM5");
  // A dangling link still names the entry: opening it then fails as a missing device.
  fs::create_symlink("/dev/does-not-exist", root_ / "nxr4cal" / "ports" / "COM6");
  const std::string map = (root_ / "nxr4cal" / "ports").string();

  struct Row {
    const char* name;
    std::string device;
  };
  // Without a map entry the number drops by one: COM21 gives /dev/ttyS20. COM0 and malformed names
  // come back unchanged.
  const Row rows[] = {
      {R"(\\.\COM5)", map + "/COM5"},         {R"(\\.\COM6)", map + "/COM6"},
      {R"(\\.\COM1)", "/dev/ttyS0"},          {R"(\\.\COM21)", "/dev/ttyS20"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},       {R"(\\.\COM0)", R"(\\.\COM0)"},
      {R"(\\.\COM)", R"(\\.\COM)"},           {R"(\\.\COM1x)", R"(\\.\COM1x)"},
      {R"(\\.\COM/../x)", R"(\\.\COM/../x)"}, {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(portmap::Resolve(row.name), row.device) << row.name;
}

TEST_F(PortMapTest, DirFollowsXdgConfigHomeAndFallsBackToHome) {
  EXPECT_EQ(portmap::Dir(), root_ / "nxr4cal" / "ports");
  // TearDown restores the variable, even if an assertion below ends the test early.
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(portmap::Dir(), fs::path(home) / ".config" / "nxr4cal" / "ports");
}

}  // namespace
