// On a console (ctest runs these under script(1), which gives Wine a terminal to make one
// of): the text arrives as characters, the console is left as it was found, and Ctrl+C ends
// a run waiting in a read with 130, the report's last word first.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "Child.h"
#include "Roles.h"
#include "UniqueHandle.h"
#include "Utf16.h"

namespace wintest {
namespace {

using nxr4::UniqueHandle;

class OnAConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.Reset(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    ASSERT_TRUE(screen_.Valid()) << "no console: run under a terminal, e.g. script -qec";
    codePage_ = ::GetConsoleOutputCP();
    ASSERT_TRUE(::GetConsoleMode(screen_.Get(), &mode_));
    // As a Western European cmd.exe starts: neither UTF-8 nor escape sequences.
    ASSERT_TRUE(::SetConsoleOutputCP(850));
    ASSERT_TRUE(::SetConsoleMode(screen_.Get(), mode_ & ~ENABLE_VIRTUAL_TERMINAL_PROCESSING));
  }
  void TearDown() override {
    if (!screen_.Valid()) return;
    ::SetConsoleOutputCP(codePage_);
    ::SetConsoleMode(screen_.Get(), mode_);
  }

  // The console as the child left it: what the shell after it would find.
  void ExpectLeftAsFound() {
    EXPECT_EQ(::GetConsoleOutputCP(), 850u);
    DWORD mode = 0;
    ASSERT_TRUE(::GetConsoleMode(screen_.Get(), &mode));
    EXPECT_EQ(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
  }

  COORD Cursor() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(screen_.Get(), &info);
    return info.dwCursorPosition;
  }

  std::wstring Row(SHORT row, std::size_t length) {
    std::wstring text(length, L'\0');
    DWORD n = 0;
    ::ReadConsoleOutputCharacterW(screen_.Get(), text.data(), static_cast<DWORD>(length),
                                  COORD{0, row}, &n);
    text.resize(n);
    return text;
  }

  UniqueHandle screen_;
  UINT codePage_ = 0;
  DWORD mode_ = 0;
};

TEST_F(OnAConsole, JapaneseArrivesAsCharactersAndTheConsoleIsLeftAsFound) {
  std::fflush(stdout);
  const COORD before = Cursor();
  const ChildOutcome child = RunChild(L"child-print", {Output::Console});
  EXPECT_EQ(child.status, kOnTerminal) << "the progress line would not show";
  const std::wstring expected = nxr4::Wide(kJapanese);
  SHORT row = before.Y;
  if (before.X != 0) ++row;  // our own output had left a line unfinished
  EXPECT_EQ(Row(row, expected.size()), expected);
  ExpectLeftAsFound();
}

// Ctrl+C only: Wine generates no Ctrl+Break, and a console closes only with its window.
struct ConsoleEvent {
  const char* name;
  bool json;
};

void PrintTo(const ConsoleEvent& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleEvents : public OnAConsole, public ::testing::WithParamInterface<ConsoleEvent> {};

BOOL WINAPI LetPass(DWORD) {
  return TRUE;  // the event is for the child; this process goes on
}

TEST_P(ConsoleEvents, CtrlCEndsAReadWith130AfterTheLastWord) {
  const ConsoleEvent& c = GetParam();
  const std::string ready = "nxr4-ctl-test-ready-" + std::to_string(::GetCurrentProcessId());
  const UniqueHandle event(::CreateEventA(nullptr, TRUE, FALSE, ready.c_str()));
  ASSERT_TRUE(event.Valid());
  ASSERT_TRUE(::SetConsoleCtrlHandler(LetPass, TRUE));
  ChildOptions options{Output::File};
  DWORD sent = ERROR_TIMEOUT;
  // To every process of the console, this one too (LetPass).
  options.whileRunning = [&](const PROCESS_INFORMATION&) {
    if (::WaitForSingleObject(event.Get(), 20000) != WAIT_OBJECT_0) return;
    ::Sleep(200);  // well inside the read
    sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ? ERROR_SUCCESS : ::GetLastError();
  };
  std::wstring arguments = L"child-interrupt " + nxr4::Wide(ready);
  if (c.json) arguments += L" --json";
  const ChildOutcome child = RunChild(arguments, options);
  ::SetConsoleCtrlHandler(LetPass, FALSE);
  ASSERT_EQ(sent, DWORD{ERROR_SUCCESS}) << "the event was not sent";

  EXPECT_EQ(child.status, 130u) << child.out << child.err;
  if (c.json) {
    const auto json = nlohmann::json::parse(child.out, nullptr, false);
    ASSERT_TRUE(json.is_object()) << child.out;
    EXPECT_EQ(json["ok"], false);
    EXPECT_EQ(json["exit"], 130);
    EXPECT_EQ(json["port"], "COM5");
    EXPECT_EQ(json["error"], "interrupted by Ctrl+C");
    EXPECT_EQ(child.err, "at stop\n");
  } else {
    EXPECT_EQ(child.out, "");
    EXPECT_EQ(child.err, "nxr4ctl: interrupted by Ctrl+C\nat stop\n");
  }
  ExpectLeftAsFound();
}

INSTANTIATE_TEST_SUITE_P(Outputs, ConsoleEvents,
                         ::testing::Values(ConsoleEvent{"json", true}, ConsoleEvent{"text", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wintest
