#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What the Windows tests of the record and of the safe save share.
namespace nxr4test {

// A folder of the test's own in the system's temporary folder, with Japanese in its name
// so that every path goes through UTF-16; removed with all in it.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string Utf8(const std::filesystem::path& path);
// The file's bytes as they are, none when it cannot be read.
std::string Content(const std::filesystem::path& file);
void Write(const std::filesystem::path& file, const std::string& bytes);
// The folder's entries by name, sorted.
std::vector<std::wstring> Names(const std::filesystem::path& folder);

}  // namespace nxr4test
