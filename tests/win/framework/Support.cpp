/*
 * Lets a test drive the window's thread by hand, and answers modal boxes that would otherwise
 * block it. PumpUntil alternates its condition with PumpFor, which hands messages to the global
 * fw::Application, so that object must exist before either is called. WaitLikeTheDriver sleeps in
 * slices and calls no ProcessMessages itself. BoxWatcher works from a second thread: it finds a
 * box through FindBox, gathers its words through CollectStatics and shares the results under
 * mutex_.
 */
#include "Support.h"

#include "Application.h"
#include "Utf16.h"
#include "WaitHook.h"

namespace fwtest {

void PumpFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  do {
    fw::Application->ProcessMessages();
    ::Sleep(2);
  } while (std::chrono::steady_clock::now() < end);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // done() is asked before the clock, so a condition that already holds gives true even with a
  // limit of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    PumpFor(std::chrono::milliseconds(10));
  }
  return true;
}

void WaitLikeTheDriver(std::chrono::milliseconds time) {
  fw::TWaitSlices slices;
  const auto end = std::chrono::steady_clock::now() + time;
  for (auto now = std::chrono::steady_clock::now(); now < end;
       now = std::chrono::steady_clock::now()) {
    // The cast cuts fractions off: with 0.4 ms left it gives 0, and the + 1 below makes that 1, so
    // Slice is never asked about an empty wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    ::Sleep(slices.Slice(static_cast<std::uint32_t>(left) + 1));
    slices.Waited();
  }
}

RECT RectInForm(HWND control, HWND form) {
  RECT r{};
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string Text(HWND window) {
  // One more than the length, for the terminator GetWindowTextW writes; the resize drops it again,
  // so "OK" takes 3 and ends at 2.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return nxr4::Narrow(text);
}

namespace {

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  wchar_t name[64] = L"";
  ::GetClassNameW(window, name, 64);
  if (process == search->process && std::wstring(name) == L"#32770" && ::IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectStatics(HWND window, LPARAM parameter) {
  wchar_t name[64] = L"";
  ::GetClassNameW(window, name, 64);
  const std::string text = Text(window);
  if (std::wstring(name) == L"Static" && !text.empty()) {
    auto* all = reinterpret_cast<std::string*>(parameter);
    if (!all->empty()) *all += "\n";
    *all += text;
  }
  return TRUE;
}

}  // namespace

BoxWatcher::BoxWatcher()
    : thread_([this] {
        while (!stop_) {
          Search search{::GetCurrentProcessId(), nullptr};
          ::EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
          if (search.found != nullptr) {
            ::Sleep(50);  // as a user would, once it is drawn
            Box box{Text(search.found), {}};
            ::EnumChildWindows(search.found, CollectStatics, reinterpret_cast<LPARAM>(&box.text));
            {
              // Stored before the box is dismissed, so code that goes on once the box has closed
              // finds it in Boxes().
              std::lock_guard<std::mutex> lock(mutex_);
              boxes_.push_back(box);
            }
            ::PostMessageW(search.found, WM_COMMAND, IDOK, 0);
            // Gone before the next look, so that it counts once.
            for (int i = 0; i < 200 && ::IsWindow(search.found); ++i) ::Sleep(10);
          }
          ::Sleep(10);
        }
      }) {}

BoxWatcher::~BoxWatcher() {
  stop_ = true;
  thread_.join();
}

std::vector<BoxWatcher::Box> BoxWatcher::Boxes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

}  // namespace fwtest
