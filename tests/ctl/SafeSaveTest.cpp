// A backup file replaced whole or not at all, and the small files a user hands in read
// only as regular files within a limit.
#include "SafeSave.h"

#include <sys/stat.h>
#include <sys/types.h>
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

// The directory name holds the process id, so test processes that run at the same time do not
// share it. Within one process each test gets a fresh fixture, which makes the directory and
// removes it again, so Names() sees just what that test created.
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
  // Gives the twelve permission bits, or 0 when stat fails, so a file that was never written fails
  // a mode comparison instead of passing by chance.
  static mode_t Mode(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Nothing but the given names: no temporary file was left behind.
  std::vector<std::string> Names() const {
    // Sorted because a directory iterator promises no order, and the tests compare whole lists.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  const fs::path dir_ = fs::temp_directory_path() / ("nxr4-safe-save-" + std::to_string(getpid()));
};

TEST_F(SafeSave, NewFileGetsTheTextAndTheUsualMode) {
  const fs::path file = dir_ / "unit.json";
  // A new file asked for with 0666 comes out as 0666 & ~027 = 0640. The mask belongs to the whole
  // process, so it is put back before the first assertion that could leave the test.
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
  // The old text is longer than the new one, so writing over it without cutting it would leave a
  // tail that the content check finds. Mode 0604 is not what a common mask such as 022 gives a new
  // file (0644).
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
  // The link text is relative and resolves from the link's own folder, not from the working
  // directory.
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
      {"a folder where the file should be", dir_ / "folder", "a folder, not a regular file"},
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

// What is there and is no regular file stays as it was, and nothing is left beside it.
TEST_F(SafeSave, WhatIsNoRegularFileIsRefusedAndLeftAlone) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder");
  fs::create_symlink("fifo", dir_ / "to-fifo");
  fs::create_symlink("/dev/null", dir_ / "to-null");
  fs::create_symlink("missing.json", dir_ / "to-nothing");
  const struct {
    const char* name;
    fs::path file;
    const char* why;
  } cases[] = {
      {"a FIFO", dir_ / "fifo", "a FIFO (named pipe), not a regular file"},
      {"a folder", dir_ / "folder", "a folder, not a regular file"},
      {"a link to a FIFO", dir_ / "to-fifo", "a FIFO (named pipe), not a regular file"},
      {"a link to a device", dir_ / "to-null", "a device, not a regular file"},
      {"a device", "/dev/null", "a device, not a regular file"},
      {"a link to nothing", dir_ / "to-nothing",
       "a link that leads to nothing, not a regular file"},
  };
  const std::vector<std::string> before = Names();
  for (const auto& c : cases) {
    EXPECT_EQ(SaveRefusal(c.file), c.why) << c.name;
    const auto failure = SaveWhole(c.file, "text\n");
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(*failure, c.why) << c.name;
    EXPECT_EQ(Names(), before) << c.name;
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(fs::is_symlink(dir_ / "to-nothing"));
  EXPECT_FALSE(fs::exists(dir_ / "missing.json"));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  // What may be written is no refusal.
  EXPECT_FALSE(SaveRefusal(dir_ / "new.json"));
}

// In a folder like /tmp (anyone writes, only owners delete), another user's link is not
// followed: it could lead to any file of the one who saves. Needs root to own files as
// another user.
TEST_F(SafeSave, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link of another user needs root";
  const fs::path shared = dir_ / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const fs::path mine = dir_ / "mine.json";
  std::ofstream(mine) << "keep\n";
  const fs::path link = shared / "unit.json";
  fs::create_symlink(mine, link);
  constexpr uid_t kOther = 65534;  // nobody
  ASSERT_EQ(::lchown(link.c_str(), kOther, kOther), 0);
  const auto failure = SaveWhole(link, "new\n");
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "a link of another user in a shared folder, not followed");
  EXPECT_EQ(Content(mine), "keep\n");
  // The folder's owner's link, or one in a folder that is not shared, is followed.
  ASSERT_EQ(::chown(shared.c_str(), kOther, kOther), 0);
  EXPECT_FALSE(SaveWhole(link, "new\n"));
  EXPECT_EQ(Content(mine), "new\n");
  ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
  EXPECT_FALSE(SaveWhole(link, "newer\n"));
  EXPECT_EQ(Content(mine), "newer\n");
}

TEST_F(SafeSave, ReadWholeTakesARegularFileWithinTheLimit) {
  const fs::path file = dir_ / "unit.json";
  std::string bytes = "{\"a\": \"日本\"}\n";
  bytes += std::string(10000, 'x');  // more than one read
  bytes += '\0';
  std::ofstream(file, std::ios::binary) << bytes;
  fs::create_symlink("unit.json", dir_ / "link.json");
  std::string text = "left over";
  ASSERT_FALSE(ReadWhole(file, text, bytes.size()));
  EXPECT_EQ(text, bytes);
  ASSERT_FALSE(ReadWhole(dir_ / "link.json", text, bytes.size())) << "a link to a file is read";
  EXPECT_EQ(text, bytes);
  const auto over = ReadWhole(file, text, bytes.size() - 1);
  ASSERT_TRUE(over);
  EXPECT_EQ(*over, "larger than " + std::to_string(bytes.size() - 1) + " bytes (" +
                       std::to_string(bytes.size()) + " bytes)");
  std::ofstream(file, std::ios::binary) << std::string(64 * 1024 + 1, ' ');
  EXPECT_EQ(ReadWhole(file, text, 64 * 1024), "larger than 64 KiB (65537 bytes)");
}

// None of these is read or waited on: a FIFO without a writer would block the open for
// ever, /dev/zero give bytes without end.
TEST_F(SafeSave, ReadWholeRefusesWhatIsNoRegularFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", dir_ / "to-fifo");
  const struct {
    const char* name;
    fs::path file;
    const char* why;
  } cases[] = {
      {"a FIFO without a writer", dir_ / "fifo", "a FIFO (named pipe), not a regular file"},
      {"a link to it", dir_ / "to-fifo", "a FIFO (named pipe), not a regular file"},
      {"an endless device", "/dev/zero", "a device, not a regular file"},
      {"a folder", dir_, "a folder, not a regular file"},
      {"missing", dir_ / "missing.json", "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(ReadWhole(c.file, text), c.why) << c.name;
    EXPECT_TRUE(text.empty()) << c.name;
  }
}

}  // namespace
}  // namespace files
