// What Explorer and the loader read from nxr4cal.exe: this program carries the same
// resources (icon, version, manifest) and reads them from itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "Version.h"

namespace {

// A null name yields the handle of the running executable without adding a reference, so callers
// have nothing to free.
HMODULE Self() {
  return ::GetModuleHandleW(nullptr);
}

// The call returns the length without the terminating null, and that count sizes the string; a
// failed call returns 0 and so gives an empty path.
std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  return std::wstring(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
}

// Characters from 128 up become '?', so L"é" (233) gives "?". Such a value then fails a comparison
// with ASCII text instead of being cut to some other byte.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text < 128 ? *text : '?');
  return out;
}

// Loads the executable's version block once; String and Fixed then look things up inside data_.
// Check Ok before relying on either.
class VersionInfo {
 public:
  VersionInfo() {
    DWORD ignored = 0;
    // A size of 0 means that no version block could be found; data_ then stays empty and the &&
    // below skips the read.
    const DWORD size = ::GetFileVersionInfoSizeW(OwnPath().c_str(), &ignored);
    data_.resize(size);
    ok_ = size > 0 && ::GetFileVersionInfoW(OwnPath().c_str(), 0, size, data_.data());
  }
  bool Ok() const { return ok_; }
  std::string String(const wchar_t* name) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    // An absent name gives an empty string, so a missing entry shows up as a failed comparison in
    // the test.
    if (!::VerQueryValueW(data_.data(), key.c_str(), &value, &length) || length == 0) return {};
    return Narrow(static_cast<const wchar_t*>(value));
  }
  // The pointer leads into data_, so it is valid only while this object lives; null if the root
  // block is absent or too short.
  const VS_FIXEDFILEINFO* Fixed() {
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data_.data(), L"\\", &value, &length) ||
        length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

 private:
  std::vector<char> data_;
  bool ok_ = false;
};

TEST(Resources, VersionIsTheProjects) {
  VersionInfo info;
  ASSERT_TRUE(info.Ok()) << ::GetLastError();
  EXPECT_EQ(info.String(L"FileVersion"), nxr4::kVersion);
  EXPECT_EQ(info.String(L"ProductVersion"), nxr4::kVersion);
  EXPECT_EQ(info.String(L"OriginalFilename"), "nxr4cal.exe");
  EXPECT_EQ(info.String(L"ProductName"), "nxr4cal");
  EXPECT_EQ(info.String(L"CompanyName"), NXR4_HOLDER);
  // Position 0 means that the text starts with these words, not merely that it contains them.
  EXPECT_EQ(info.String(L"LegalCopyright").find("Copyright (c) "), 0u);
  EXPECT_NE(info.String(L"LegalCopyright").find(NXR4_HOLDER), std::string::npos);
  EXPECT_FALSE(info.String(L"FileDescription").empty());

  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each DWORD packs two 16-bit parts, the higher one first: 1.2.3 is stored as MS 0x00010002 and
  // LS 0x00030000.
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, nxr4::kVersion);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

#pragma pack(push, 2)
// Packed to 2 bytes, an entry takes 4 + 4 + 4 + 2 = 14 bytes, as in the resource. Default
// alignment would pad it to 16, and entries[1] onwards would be read from the wrong place.
struct GroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
struct GroupHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

// The last parameter carries the address of the caller's vector. A resource named by number has no
// string behind its pointer, so the number itself is written out: 1 becomes "#1". Returning TRUE
// keeps the enumeration going.
BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  reinterpret_cast<std::vector<std::wstring>*>(names)->push_back(
      IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name);
  return TRUE;
}

TEST(Resources, TheOneIconGroupHasEverySizeFrom16To256) {
  std::vector<std::wstring> groups;
  ::EnumResourceNamesW(Self(), RT_GROUP_ICON, CollectName, reinterpret_cast<LONG_PTR>(&groups));
  ASSERT_EQ(groups, std::vector<std::wstring>{L"#1"}) << "Explorer shows the first group";

  HRSRC found = ::FindResourceW(Self(), MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  ASSERT_NE(found, nullptr);
  const auto* header =
      static_cast<const GroupHeader*>(::LockResource(::LoadResource(Self(), found)));
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header->type, 1);
  // The entries follow directly after the 6-byte header.
  const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
  std::set<int> sizes;
  for (int i = 0; i < header->count; ++i) {
    // The width is a single byte, which cannot hold 256; the format stores 0 for it.
    const int width = entries[i].width == 0 ? 256 : entries[i].width;
    EXPECT_EQ(entries[i].width, entries[i].height);
    // A set, so several entries of one size, for instance at different colour depths, count once.
    sizes.insert(width);
    // An entry only describes its picture; the pixels are in a separate RT_ICON resource with the
    // entry's id.
    EXPECT_NE(::FindResourceW(Self(), MAKEINTRESOURCEW(entries[i].id), RT_ICON), nullptr)
        << "the picture of " << width;
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));

  // The system draws them at the sizes Explorer and the task bar ask for.
  for (int size : {16, 32, 48, 256}) {
    // Loaded without LR_SHARED, so the icon belongs to this loop and is destroyed at its end.
    HICON icon = static_cast<HICON>(
        ::LoadImageW(Self(), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO parts{};
    // GetIconInfo creates new bitmaps for the caller, which are deleted separately from the icon.
    ASSERT_TRUE(::GetIconInfo(icon, &parts));
    BITMAP bitmap{};
    ::GetObjectW(parts.hbmColor != nullptr ? parts.hbmColor : parts.hbmMask, sizeof bitmap,
                 &bitmap);
    // Only the width is compared: an icon without a colour bitmap has a mask of double height,
    // with both halves stacked in it.
    EXPECT_EQ(bitmap.bmWidth, size);
    if (parts.hbmColor != nullptr) ::DeleteObject(parts.hbmColor);
    if (parts.hbmMask != nullptr) ::DeleteObject(parts.hbmMask);
    ::DestroyIcon(icon);
  }
}

// The resource is raw bytes with no terminating null, so its length comes from SizeofResource.
// Empty if there is no such resource.
std::string Manifest() {
  HRSRC found = ::FindResourceW(Self(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (found == nullptr) return {};
  const char* text = static_cast<const char*>(::LockResource(::LoadResource(Self(), found)));
  return std::string(text, ::SizeofResource(Self(), found));
}

TEST(Resources, ManifestAsksForDpiCommonControlsAndUtf8) {
  const std::string manifest = Manifest();
  ASSERT_FALSE(manifest.empty());
  // A plain text search, not an XML parse: a change of spacing or attribute order in the manifest
  // fails here too.
  for (
      const char* entry : {
          R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
          R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)",
          R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>)",
          R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
          R"(<requestedExecutionLevel level="asInvoker")",
          R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
      })
    EXPECT_NE(manifest.find(entry), std::string::npos) << entry;
  // The manifest's version has four parts, so a kVersion of 1.2.3 is looked for as 1.2.3.0.
  const std::string version = std::string(R"(name="nxr4cal" version=")") + nxr4::kVersion + ".0\"";
  EXPECT_NE(manifest.find(version), std::string::npos);
}

// The loader took the manifest: a typing error in one of its name spaces would leave these
// at the system's default without a word (as they are for a program without it: comctl32
// from system32, code page 1252).
TEST(Resources, TheLoaderActsOnTheManifest) {
  // Not the DPI awareness: Wine 8 makes every program per-monitor aware (v1), with this
  // manifest or without one, so only the manifest's text above says it.

  // Common controls 6 come from the side-by-side store, 5 from the system folder. (Wine's
  // version 6 says 5.81 in DllGetVersion: its path is what tells them apart.)
  HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
  // With a null handle GetModuleFileNameW would give this program's own path, so the load has to
  // succeed first.
  ASSERT_NE(controls, nullptr);
  wchar_t path[MAX_PATH];
  std::wstring loaded(path, ::GetModuleFileNameW(controls, path, MAX_PATH));
  // Windows paths may come in any case; the names searched for below are in lower case.
  for (wchar_t& c : loaded) c = static_cast<wchar_t>(::towlower(c));
  EXPECT_NE(loaded.find(L"\\winsxs\\"), std::wstring::npos) << Narrow(loaded.c_str());
  // The search stops after "6.0.", which leaves the build number open.
  EXPECT_NE(loaded.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."),
            std::wstring::npos)
      << Narrow(loaded.c_str());

  EXPECT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8));
}

}  // namespace
