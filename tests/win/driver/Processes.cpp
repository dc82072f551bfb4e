#include "Processes.h"

#include <vector>

#include "Utf16.h"

namespace windrive {

namespace {

Json Refused(const std::string& why) {
  return {{"ok", false}, {"error", why}};
}

double MsSince(LARGE_INTEGER from) {
  LARGE_INTEGER now, frequency;
  ::QueryPerformanceCounter(&now);
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

bool Painted(HWND hwnd) {
  DWORD_PTR result = 0;
  if (!::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &result)) return false;
  return ::GetUpdateRect(hwnd, nullptr, FALSE) == 0;
}

}  // namespace

HWND AwaitWindow(const Filter& filter, DWORD limitMs) {
  const ULONGLONG deadline = ::GetTickCount64() + limitMs;
  for (;;) {
    const std::vector<HWND> found = TopLevels(filter);
    if (!found.empty()) return found.front();
    if (::GetTickCount64() >= deadline) return nullptr;
    ::Sleep(1);
  }
}

bool AwaitGone(HWND hwnd, DWORD limitMs) {
  const ULONGLONG deadline = ::GetTickCount64() + limitMs;
  while (::IsWindow(hwnd)) {
    if (::GetTickCount64() >= deadline) return false;
    ::Sleep(5);
  }
  return true;
}

Json Processes::Launch(const std::string& commandLine) {
  std::wstring line = nxr4::Wide(commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  Started started;
  ::QueryPerformanceCounter(&started.at);
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
    return Refused("CreateProcessW: " + nxr4::SystemWords(::GetLastError()));
  const nxr4::UniqueHandle thread(info.hThread);
  started.process.Reset(info.hProcess);
  started_[info.dwProcessId] = std::move(started);
  return {{"ok", true}, {"pid", info.dwProcessId}};
}

Json Processes::Shown(DWORD pid, const std::string& title, DWORD limitMs) {
  const auto it = started_.find(pid);
  if (it == started_.end()) return Refused("not started here");
  const ULONGLONG deadline = ::GetTickCount64() + limitMs;
  const Filter filter{title, "", pid, true};
  for (;;) {
    for (HWND hwnd : TopLevels(filter)) {
      if (Painted(hwnd))
        return {{"ok", true}, {"hwnd", HandleOf(hwnd)}, {"ms", MsSince(it->second.at)}};
    }
    if (::WaitForSingleObject(it->second.process.Get(), 0) == WAIT_OBJECT_0)
      return Refused("ended before its window was shown");
    if (::GetTickCount64() >= deadline) return Refused("no window in time");
    ::Sleep(1);
  }
}

Json Processes::Exit(DWORD pid, DWORD limitMs) {
  const auto it = started_.find(pid);
  if (it == started_.end()) return Refused("not started here");
  if (::WaitForSingleObject(it->second.process.Get(), limitMs) != WAIT_OBJECT_0)
    return Refused("still running");
  DWORD status = 0;
  ::GetExitCodeProcess(it->second.process.Get(), &status);
  started_.erase(it);
  return {{"ok", true}, {"status", status}};
}

Json Processes::Times(DWORD pid) {
  const auto it = started_.find(pid);
  if (it == started_.end()) return Refused("not started here");
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(it->second.process.Get(), &created, &exited, &kernel, &user))
    return Refused("GetProcessTimes failed");
  const auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) /
           10000.0;
  };
  return {{"ok", true}, {"kernelMs", ms(kernel)}, {"userMs", ms(user)}};
}

}  // namespace windrive
