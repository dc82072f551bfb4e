// MS Gothic where Windows has it, else the IPA Gothic that the installer and the zip put
// beside the programs (with its licence). libharu opens files with fopen, so a path with
// characters outside the ANSI code page goes by its short name.
#include <windows.h>

#include <string>
#include <vector>

#include "CertificateFont.h"

namespace certificate {

namespace {

constexpr const wchar_t* kShipped = L"ipag.ttf";

std::wstring ProgramFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (int tries = 0; tries < 6; ++tries) {
    const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    if (size < path.size()) {
      std::wstring file(path.data(), size);
      return file.substr(0, file.find_last_of(L"\\/") + 1);
    }
    path.resize(path.size() * 2);
  }
  return {};
}

std::wstring FontsFolder() {
  wchar_t windows[MAX_PATH];
  const UINT size = ::GetWindowsDirectoryW(windows, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return {};
  return std::wstring(windows, size) + L"\\Fonts\\";
}

bool Exists(const std::wstring& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file's name as fopen takes it.
std::optional<std::string> Narrow(const std::wstring& file) {
  std::wstring name = file;
  if (const DWORD size = ::GetShortPathNameW(file.c_str(), nullptr, 0); size > 0) {
    std::vector<wchar_t> shorter(size);
    if (::GetShortPathNameW(file.c_str(), shorter.data(), size) > 0) name = shorter.data();
  }
  BOOL lost = FALSE;
  const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, nullptr, 0,
                                         nullptr, &lost);
  if (size <= 0 || lost) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, text.data(), size, nullptr,
                        &lost);
  text.resize(static_cast<std::size_t>(size) - 1);
  return text;
}

}  // namespace

std::optional<Font> SystemFont() {
  if (const std::wstring fonts = FontsFolder(); !fonts.empty()) {
    const std::wstring gothic = fonts + L"msgothic.ttc";
    if (Exists(gothic))
      if (auto file = Narrow(gothic)) return Font{*file, 0u};  // face 0: MS Gothic
  }
  if (const std::wstring folder = ProgramFolder(); !folder.empty()) {
    const std::wstring shipped = folder + kShipped;
    if (Exists(shipped))
      if (auto file = Narrow(shipped)) return Font{*file, std::nullopt};
  }
  return std::nullopt;
}

std::string FontsLookedFor() {
  return "C:\\Windows\\Fonts\\msgothic.ttc or ipag.ttf beside nxr4ctl.exe";
}

}  // namespace certificate
