/*
 * Gets the user and host names from Windows as UTF-16 and narrows them, sharing one grow-and-retry
 * loop; a failure gives an empty name.
 */
#include "Identity.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "Utf16.h"

namespace record {

namespace {

// A name the system fills in, asked again with the size it says it needs.
template <class Fill>
std::wstring Asked(Fill fill) {
  std::wstring text(64, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(text.size());
    if (fill(text.data(), &size)) {
      // On success the size may or may not count the terminator, depending on the call, so
      // trailing nulls are trimmed afterwards.
      text.resize(std::min<std::size_t>(size, text.size()));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      return text;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_MORE_DATA && error != ERROR_INSUFFICIENT_BUFFER) return {};
    // At least doubles, so the buffer grows even when the reported size is no larger.
    text.resize(std::max<std::size_t>(size, text.size() * 2));
  }
  return {};
}

}  // namespace

std::string UserName() {
  return nxr4::Narrow(
      Asked([](wchar_t* buffer, DWORD* size) { return ::GetUserNameW(buffer, size) != 0; }));
}

std::string HostName() {
  return nxr4::Narrow(Asked([](wchar_t* buffer, DWORD* size) {
    return ::GetComputerNameExW(ComputerNameDnsHostname, buffer, size) != 0;
  }));
}

}  // namespace record
