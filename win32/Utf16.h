/*
 * Converts text between UTF-8 and UTF-16 and puts a Windows error code into words. Wide and Narrow
 * each call the API twice, first without a buffer to learn the length, then to fill a string of
 * that size. SystemWords trims its message in UTF-16 and returns it through Narrow.
 */
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The program keeps its text in UTF-8; Windows' own calls take and give UTF-16.
namespace nxr4 {

inline std::wstring Wide(std::string_view utf8) {
  // The API treats a length of zero as an error, so empty input is answered here.
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

inline std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
  return utf8;
}

// The system's words for an error code, one line, without the trailing period and line end.
inline std::string SystemWords(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores its own buffer's address in text, hence the cast; it is
  // copied before LocalFree releases it.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n != 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.'))
    words.pop_back();
  // Without a message the number still gets through: "error 5".
  if (words.empty()) return "error " + std::to_string(error);
  return Narrow(words);
}

}  // namespace nxr4
