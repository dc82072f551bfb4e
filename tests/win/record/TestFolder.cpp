/*
 * Gives each test a temporary folder of its own, and helpers that write, read and list files there
 * byte for byte.
 */
#include "TestFolder.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Utf16.h"

namespace nxr4test {

namespace fs = std::filesystem;

TestFolder::TestFolder() {
  // With the process ID, the count keeps names apart between runs and within one.
  static int made = 0;
  wchar_t temp[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, temp);
  path_ = fs::path(temp) / (L"nxr4-記録-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++made));
  fs::create_directories(path_);
}

TestFolder::~TestFolder() {
  // The error code form does not throw, as a destructor must not; a file still held open may stay
  // behind.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string Utf8(const fs::path& path) {
  return nxr4::Narrow(path.native());
}

std::string Content(const fs::path& file) {
  // Text mode would turn CR LF into LF and stop at 0x1A.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::vector<std::wstring> Names(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().native());
  // The order of a directory_iterator is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace nxr4test
