#include "ComMap.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

#include <windows.h>

#include "UniqueKey.h"
#include "Utf16.h"

namespace portmap {

namespace {

constexpr const wchar_t* kSubKey = LR"(Software\nxr4cal\Ports)";
constexpr unsigned kLastCom = 255;

std::wstring ValueName(unsigned com) {
  return L"COM" + std::to_wstring(com);
}

nxr4::UniqueKey OpenMap(REGSAM access) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kSubKey, 0, access, &key) != ERROR_SUCCESS) return {};
  return nxr4::UniqueKey(key);
}

std::optional<unsigned> ComOfWide(std::wstring_view name) {
  if (name.size() < 4) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::towupper(name[i]) != L"COM"[i]) return std::nullopt;
  unsigned n = 0;
  for (const wchar_t c : name.substr(3)) {
    if (c < L'0' || c > L'9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - L'0');
    if (n > kLastCom) return std::nullopt;
  }
  if (n == 0) return std::nullopt;
  return n;
}

}  // namespace

std::optional<unsigned> ComOfName(const std::string& name) {
  std::string_view rest = name;
  if (rest.starts_with(R"(\\.\)")) rest.remove_prefix(4);
  return ComOfWide(nxr4::Wide(rest));
}

std::optional<std::string> EntryOf(unsigned com) {
  const nxr4::UniqueKey key = OpenMap(KEY_QUERY_VALUE);
  if (!key) return std::nullopt;
  const std::wstring name = ValueName(com);
  // The value may change between the two calls: asked again while it grows.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD bytes = 0;
    if (::RegGetValueW(key.Get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
      return std::nullopt;
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    const LSTATUS status = ::RegGetValueW(key.Get(), nullptr, name.c_str(), RRF_RT_REG_SZ, nullptr,
                                          text.data(), &bytes);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return std::nullopt;
    text.resize(wcsnlen(text.c_str(), text.size()));
    return nxr4::Narrow(text);
  }
  return std::nullopt;
}

std::vector<MapEntry> Entries() {
  std::vector<MapEntry> entries;
  const nxr4::UniqueKey key = OpenMap(KEY_QUERY_VALUE);
  if (!key) return entries;
  // Value names are at most 16383 characters.
  std::wstring name(16384, L'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    const LSTATUS status =
        ::RegEnumValueW(key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) continue;
    const auto com = ComOfWide(std::wstring_view(name.data(), length));
    if (!com) continue;
    if (auto text = EntryOf(*com)) entries.push_back({*com, std::move(*text)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const MapEntry& a, const MapEntry& b) { return a.com < b.com; });
  return entries;
}

long WriteEntry(unsigned com, const std::string& url) {
  HKEY created = nullptr;
  const LSTATUS opened = ::RegCreateKeyExW(HKEY_CURRENT_USER, kSubKey, 0, nullptr, 0, KEY_SET_VALUE,
                                           nullptr, &created, nullptr);
  if (opened != ERROR_SUCCESS) return opened;
  const nxr4::UniqueKey key(created);
  const std::wstring text = nxr4::Wide(url);
  return ::RegSetValueExW(key.Get(), ValueName(com).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

long RemoveEntry(unsigned com) {
  const nxr4::UniqueKey key = OpenMap(KEY_SET_VALUE);
  if (!key) return ERROR_FILE_NOT_FOUND;
  return ::RegDeleteValueW(key.Get(), ValueName(com).c_str());
}

}  // namespace portmap
