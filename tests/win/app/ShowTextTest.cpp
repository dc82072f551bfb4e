// A window program's --help text reaches the file or pipe its output was sent to, as it is.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Child.h"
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

// The child with out as its standard output (null: none at all, as a window program
// started from Explorer has), running meanwhile() while it runs.
wintest::ChildOutcome RunChild(HANDLE out, const wchar_t* arguments = L"",
                               const std::function<void(HANDLE process)>& meanwhile = {}) {
  wintest::ChildOptions options(out != nullptr ? wintest::Output::Given : wintest::Output::None);
  options.given = out;
  options.program = ChildPath();
  if (meanwhile)
    options.whileRunning = [&](const PROCESS_INFORMATION& info) { meanwhile(info.hProcess); };
  return wintest::RunChild(arguments, options);
}

using wintest::ReadAll;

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
    const wintest::ChildOutcome run = RunChild(file.Get());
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
  const wintest::ChildOutcome run = RunChild(writer.Get());
  writer.Reset();
  drain.join();
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, static_cast<DWORD>(app::ShownIn::Output));
  EXPECT_EQ(written.size(), kSampleText.size());
  EXPECT_TRUE(written == kSampleText) << written.substr(0, 200);
}

// The shell that started it has a console: the text goes there, and the shell's own
// output and code page are left alone. Needs a console of its own (script(1) under Wine).
TEST(ShowTextConsole, WithoutAnOutputGoesToTheStartingConsole) {
  const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!::GetConsoleScreenBufferInfo(console, &screen)) GTEST_SKIP() << "no console here";
  const UINT codePage = ::GetConsoleOutputCP();
  const wintest::ChildOutcome run = RunChild(nullptr, L"--short");
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, static_cast<DWORD>(app::ShownIn::Console));
  EXPECT_EQ(::GetConsoleOutputCP(), codePage);

  ASSERT_TRUE(::GetConsoleScreenBufferInfo(console, &screen));
  std::wstring cells(static_cast<std::size_t>(screen.dwSize.X) * screen.dwSize.Y, L' ');
  DWORD read = 0;
  ASSERT_TRUE(::ReadConsoleOutputCharacterW(console, cells.data(), static_cast<DWORD>(cells.size()),
                                            {0, 0}, &read));
  cells.resize(read);
  EXPECT_NE(cells.find(L"nxr4cal 0.3.0"), std::wstring::npos);
  EXPECT_NE(cells.find(L"使い方"), std::wstring::npos);
}

struct BoxTexts {
  std::vector<std::wstring> texts;
};

BOOL CALLBACK CollectText(HWND child, LPARAM found) {
  wchar_t text[512];
  const int n = ::GetWindowTextW(child, text, 512);
  if (n > 0) reinterpret_cast<BoxTexts*>(found)->texts.emplace_back(text, n);
  return TRUE;
}

// Neither an output nor a console: a message box says it, and the program ends when it is
// answered. Needs a display (with-xvfb.sh).
TEST(ShowTextBox, WithNoOutputAndNoConsoleShowsAMessageBox) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  BoxTexts found;
  HWND box = nullptr;
  const wintest::ChildOutcome run = RunChild(nullptr, L"--short", [&](HANDLE process) {
    for (int i = 0; i < 300 && box == nullptr; ++i) {
      if (::WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return;
      box = ::FindWindowW(L"#32770", L"NXR4_Cal");
      if (box == nullptr) ::Sleep(50);
    }
    if (box == nullptr) return;
    ::EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&found));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  ASSERT_NE(box, nullptr) << "no box captioned NXR4_Cal";
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(run.status, static_cast<DWORD>(app::ShownIn::Box));
  std::wstring expected = L"nxr4cal 0.3.0\n使い方：nxr4cal [--no-record]\n";
  bool shown = false;
  for (const std::wstring& text : found.texts) {
    std::wstring plain;
    for (wchar_t c : text)
      if (c != L'\r') plain += c;
    // The box may drop the last line end.
    shown = shown || plain == expected || plain + L"\n" == expected;
  }
  EXPECT_TRUE(shown) << found.texts.size() << " texts in the box";
}

}  // namespace
