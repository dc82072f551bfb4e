#include <windows.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "ComPorts.h"
#include "Utf16.h"

namespace ctl::comports {

namespace {

// The names in a list of NUL-ended strings that start with COM.
std::vector<ComPort> ComNames(const wchar_t* names) {
  std::vector<ComPort> ports;
  for (const wchar_t* name = names; *name != L'\0'; name += std::wcslen(name) + 1)
    if (::_wcsnicmp(name, L"COM", 3) == 0) ports.push_back({nxr4::Narrow(name)});
  return ports;
}

// WINECONFIGDIR, which Wine gives its processes, as a path Windows' calls take:
// \??\Z:\home\u\.wine becomes \\?\Z:\home\u\.wine.
std::wstring WinePrefix() {
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) return {};
  const DWORD size = ::GetEnvironmentVariableW(L"WINECONFIGDIR", nullptr, 0);
  if (size == 0) return {};
  std::wstring dir(size, L'\0');
  dir.resize(::GetEnvironmentVariableW(L"WINECONFIGDIR", dir.data(), size));
  if (dir.starts_with(LR"(\??\)")) dir.replace(0, 4, LR"(\\?\)");
  return dir;
}

struct FindCloser {
  void operator()(HANDLE find) const { ::FindClose(find); }
};

}  // namespace

std::vector<ComPort> InDosDevices() {
  // The list grows with every volume and device interface; the call says only that the
  // buffer was too small, not how large it has to be.
  for (DWORD size = 1 << 16; size <= (1u << 24); size *= 2) {
    std::vector<wchar_t> names(size);
    if (::QueryDosDeviceW(nullptr, names.data(), size) != 0) return ComNames(names.data());
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  return {};
}

std::vector<ComPort> InWinePrefix() {
  std::vector<ComPort> ports;
  const std::wstring prefix = WinePrefix();
  if (prefix.empty()) return ports;
  const std::wstring dir = prefix + LR"(\dosdevices\)";
  WIN32_FIND_DATAW entry{};
  const HANDLE first = ::FindFirstFileExW((dir + L"com*").c_str(), FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, 0);
  if (first == INVALID_HANDLE_VALUE) return ports;
  const std::unique_ptr<void, FindCloser> find(first);
  // Wine leaves out an entry whose link leads nowhere.
  do {
    ports.push_back({nxr4::Narrow(entry.cFileName)});
  } while (::FindNextFileW(find.get(), &entry));
  return ports;
}

}  // namespace ctl::comports
