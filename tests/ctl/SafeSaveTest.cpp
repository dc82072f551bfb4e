// A backup file replaced whole or not at all.
#include "SafeSave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace files {
namespace {

namespace fs = std::filesystem;

class SafeSave : public testing::Test {
 protected:
  SafeSave() { fs::create_directories(dir_); }
  ~SafeSave() override { fs::remove_all(dir_); }

  static std::string Content(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static mode_t Mode(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Nothing but the given names: no temporary file was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  const fs::path dir_ = fs::temp_directory_path() / ("nxr4-safe-save-" + std::to_string(getpid()));
};

TEST_F(SafeSave, NewFileGetsTheTextAndTheUsualMode) {
  const fs::path file = dir_ / "unit.json";
  const mode_t mask = ::umask(027);
  const auto failure = SaveWhole(file, "{\"a\": 1}\n");
  ::umask(mask);
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(Content(file), "{\"a\": 1}\n");
  EXPECT_EQ(Mode(file), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"unit.json"});
}

TEST_F(SafeSave, ExistingFileIsReplacedAndKeepsItsMode) {
  const fs::path file = dir_ / "unit.json";
  std::ofstream(file) << "an older and much longer backup than the new one\n";
  ::chmod(file.c_str(), 0604);
  ASSERT_FALSE(SaveWhole(file, "new\n"));
  EXPECT_EQ(Content(file), "new\n");
  EXPECT_EQ(Mode(file), 0604u);
  EXPECT_EQ(Names(), std::vector<std::string>{"unit.json"});
}

TEST_F(SafeSave, ALinkStaysAndTheFileItLeadsToIsReplaced) {
  const fs::path target = dir_ / "real.json";
  const fs::path link = dir_ / "unit.json";
  std::ofstream(target) << "old\n";
  fs::create_symlink("real.json", link);
  ASSERT_FALSE(SaveWhole(link, "new\n"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Content(target), "new\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"real.json", "unit.json"}));
}

TEST_F(SafeSave, FailureSaysWhyAndLeavesNothingBehind) {
  const struct {
    const char* name;
    fs::path file;
    const char* why;
  } cases[] = {
      {"no such folder", dir_ / "missing" / "unit.json", "No such file or directory"},
      {"a folder where the file should be", dir_ / "folder", "Is a directory"},
  };
  fs::create_directories(dir_ / "folder");
  for (const auto& c : cases) {
    const auto failure = SaveWhole(c.file, "text\n");
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(*failure, c.why) << c.name;
    EXPECT_EQ(Names(), std::vector<std::string>{"folder"}) << c.name;
    EXPECT_TRUE(fs::is_empty(dir_ / "folder")) << c.name;
  }
}

}  // namespace
}  // namespace files
