// A backup file on Windows: replaced whole or not at all, and read back as it is.
#include "SafeSave.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "UniqueHandle.h"
#include "Utf16.h"

namespace files {
namespace {

namespace fs = std::filesystem;
using nxr4test::Content;
using nxr4test::Names;
using nxr4test::TestFolder;
using nxr4test::Utf8;

using Listing = std::vector<std::wstring>;

TEST(SaveWhole, NewFileAndAReplacedOneHoldJustTheText) {
  TestFolder folder;
  const fs::path file = folder.Path() / L"ユニット.json";
  ASSERT_FALSE(SaveWhole(Utf8(file), "{\"a\": 1}\r\n日本\n"));
  EXPECT_EQ(Content(file), "{\"a\": 1}\r\n日本\n");  // bytes as given, no text mode

  nxr4test::Write(file, "an older and much longer backup than the new one\n");
  const auto failure = SaveWhole(Utf8(file), "new\n");
  ASSERT_FALSE(failure) << *failure;
  EXPECT_EQ(Content(file), "new\n");
  EXPECT_EQ(Names(folder.Path()), Listing{L"ユニット.json"});
}

TEST(SaveWhole, FailureSaysWhyAndLeavesNothingBehind) {
  TestFolder folder;
  fs::create_directory(folder.Path() / L"フォルダ");
  const struct {
    const char* name;
    fs::path file;
    std::string why;
  } cases[] = {
      {"no such folder", folder.Path() / L"無い" / L"unit.json",
       nxr4::SystemWords(ERROR_PATH_NOT_FOUND)},
      {"a folder where the file should be", folder.Path() / L"フォルダ",
       "a folder, not a regular file"},
      {"a device", L"NUL", "a device, not a regular file"},
      {"a device with an extension", folder.Path() / L"COM1.json", "a device, not a regular file"},
  };
  for (const auto& c : cases) {
    const auto failure = SaveWhole(Utf8(c.file), "text\n");
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(*failure, c.why) << c.name;
    EXPECT_EQ(Names(folder.Path()), Listing{L"フォルダ"}) << c.name;
    EXPECT_TRUE(fs::is_empty(folder.Path() / L"フォルダ")) << c.name;
  }
}

// The replacement fails after the new text is on the disk: the old file stays as it was.
TEST(SaveWhole, AFailedReplaceKeepsTheOldFile) {
  TestFolder folder;
  const fs::path file = folder.Path() / L"unit.json";
  nxr4test::Write(file, "old\n");
  {
    // Open without leave to delete or rename it, as an editor or a virus scanner might.
    const nxr4::UniqueHandle held(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    const auto failure = SaveWhole(Utf8(file), "new\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(Content(file), "old\n");
    EXPECT_EQ(Names(folder.Path()), Listing{L"unit.json"});
  }
  EXPECT_FALSE(SaveWhole(Utf8(file), "new\n"));
  EXPECT_EQ(Content(file), "new\n");
}

TEST(ReadWhole, TheBytesOrWhyNot) {
  TestFolder folder;
  const fs::path file = folder.Path() / L"バックアップ.json";
  std::string bytes = "{\r\n\"a\": \"日本\"\x1a\n";
  bytes += std::string(10000, 'x');  // more than one read
  nxr4test::Write(file, bytes);
  std::string text = "left over";
  ASSERT_FALSE(ReadWhole(Utf8(file), text));
  EXPECT_EQ(text, bytes);

  const struct {
    const char* name;
    fs::path file;
    std::string why;
  } cases[] = {
      {"missing", folder.Path() / L"無い.json", nxr4::SystemWords(ERROR_FILE_NOT_FOUND)},
      {"a folder", folder.Path(), "a folder, not a regular file"},
      // Read, NUL gives nothing and CON waits for the keyboard: neither is opened.
      {"the null device", L"NUL", "a device, not a regular file"},
      {"the console", L"CON", "a device, not a regular file"},
  };
  for (const auto& c : cases) {
    const auto failure = ReadWhole(Utf8(c.file), text);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(*failure, c.why) << c.name;
  }
  // Within the limit or not at all.
  ASSERT_FALSE(ReadWhole(Utf8(file), text, bytes.size()));
  const auto over = ReadWhole(Utf8(file), text, 8 * 1024);
  ASSERT_TRUE(over);
  EXPECT_EQ(*over, "larger than 8 KiB (" + std::to_string(bytes.size()) + " bytes)");
}

}  // namespace
}  // namespace files
