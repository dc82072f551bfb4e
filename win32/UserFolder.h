#pragma once

// windows.h first: the others need its definitions.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>
#include <string>

#include "SystemLibrary.h"

namespace nxr4 {

// A folder of the user's as the environment names it (LOCALAPPDATA, APPDATA), else as the
// shell knows it; none when neither says. The shell is loaded only then (see
// SystemLibrary.h); the known folder's identifier needs the uuid library.
inline std::optional<std::filesystem::path> UserFolder(const wchar_t* variable,
                                                       const KNOWNFOLDERID& id) {
  if (const DWORD size = ::GetEnvironmentVariableW(variable, nullptr, 0); size > 1) {
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(variable, value.data(), size));
    std::filesystem::path path(value);
    if (path.is_absolute()) return path;
  }
  const SystemLibrary shell(L"shell32.dll");
  const SystemLibrary com(L"ole32.dll");
  const auto known = shell.Get<decltype(::SHGetKnownFolderPath)>("SHGetKnownFolderPath");
  const auto release = com.Get<decltype(::CoTaskMemFree)>("CoTaskMemFree");
  if (known == nullptr || release == nullptr) return std::nullopt;
  wchar_t* folder = nullptr;
  const bool found = SUCCEEDED(known(id, KF_FLAG_DEFAULT, nullptr, &folder));
  std::optional<std::filesystem::path> path;
  if (found) path = std::filesystem::path(folder);
  release(folder);
  return path;
}

}  // namespace nxr4
