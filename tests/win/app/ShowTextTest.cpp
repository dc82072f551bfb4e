// A window program's --help text reaches the file or pipe its output was sent to, as it is.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "ShowText.h"
#include "ShowTextSample.h"
#include "UniqueHandle.h"

namespace {

std::wstring ChildPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring own(path, n);
  return own.substr(0, own.find_last_of(L"\\/") + 1) + L"win_app_showtext_child.exe";
}

struct ChildRun {
  DWORD status = 0xFFFFFFFF;
  bool ended = false;
};

// The child with out as its standard output (and no console of ours: a window program
// has none).
ChildRun RunChild(HANDLE out) {
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = nullptr;
  start.hStdOutput = out;
  start.hStdError = nullptr;
  PROCESS_INFORMATION info{};
  std::wstring line = L"\"" + ChildPath() + L"\"";
  ChildRun run;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &info)) {
    ADD_FAILURE() << "CreateProcess: " << ::GetLastError();
    return run;
  }
  nxr4::UniqueHandle process(info.hProcess);
  nxr4::UniqueHandle thread(info.hThread);
  run.ended = ::WaitForSingleObject(process.Get(), 30000) == WAIT_OBJECT_0;
  ::GetExitCodeProcess(process.Get(), &run.status);
  if (!run.ended) ::TerminateProcess(process.Get(), 1);
  return run;
}

std::string ReadAll(HANDLE from) {
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(from, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  return bytes;
}

SECURITY_ATTRIBUTES Inheritable() {
  return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

TEST(ShowText, RedirectedToAFileGetsTheTextByteForByte) {
  wchar_t folder[MAX_PATH];
  ASSERT_NE(::GetTempPathW(MAX_PATH, folder), 0u);
  const std::wstring path =
      std::wstring(folder) + L"nxr4cal-help-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
  {
    SECURITY_ATTRIBUTES inherit = Inheritable();
    nxr4::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid());
    const ChildRun run = RunChild(file.Get());
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, static_cast<DWORD>(app::ShownIn::Output));
  }
  nxr4::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.Valid());
  const std::string written = ReadAll(file.Get());
  file.Reset();
  ::DeleteFileW(path.c_str());
  EXPECT_EQ(written.size(), kSampleText.size());
  EXPECT_TRUE(written == kSampleText) << written.substr(0, 200);
}

TEST(ShowText, IntoAPipeGetsTheTextByteForByte) {
  SECURITY_ATTRIBUTES inherit = Inheritable();
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(::CreatePipe(&read, &write, &inherit, 1 << 20));
  nxr4::UniqueHandle reader(read);
  nxr4::UniqueHandle writer(write);
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  // Read while the child writes, so that a full pipe never holds it up.
  std::string written;
  std::thread drain([&] { written = ReadAll(reader.Get()); });
  const ChildRun run = RunChild(writer.Get());
  writer.Reset();
  drain.join();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, static_cast<DWORD>(app::ShownIn::Output));
  EXPECT_EQ(written.size(), kSampleText.size());
  EXPECT_TRUE(written == kSampleText) << written.substr(0, 200);
}

}  // namespace
