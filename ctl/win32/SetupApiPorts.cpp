/*
 * Lists the present devices of the Ports class through SetupAPI, which is loaded at run time.
 * InSetupApi walks the device list, takes each COM name from the device's registry key, and adds
 * the display name and the USB id that UsbIdOf finds in the hardware IDs. A function that cannot
 * be loaded or a list that cannot be had gives an empty result, and a device without a port name
 * is passed over.
 */
#include <windows.h>

// GUID_DEVCLASS_PORTS is defined in this file: MinGW has no library that holds it.
#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <memory>
#include <optional>
#include <type_traits>

#include "ComPorts.h"
#include "SystemLibrary.h"
#include "Utf16.h"

namespace ctl::comports {

namespace {

// Loaded for `ports` alone: see SystemLibrary.h.
struct SetupApi {
  // Must stay the first member: members are initialised in order of declaration, and the pointers
  // below are fetched from it.
  nxr4::SystemLibrary dll{L"setupapi.dll"};
  decltype(&::SetupDiGetClassDevsW) getClassDevs =
      dll.Get<decltype(::SetupDiGetClassDevsW)>("SetupDiGetClassDevsW");
  decltype(&::SetupDiEnumDeviceInfo) enumDeviceInfo =
      dll.Get<decltype(::SetupDiEnumDeviceInfo)>("SetupDiEnumDeviceInfo");
  decltype(&::SetupDiGetDeviceRegistryPropertyW) registryProperty =
      dll.Get<decltype(::SetupDiGetDeviceRegistryPropertyW)>("SetupDiGetDeviceRegistryPropertyW");
  decltype(&::SetupDiOpenDevRegKey) openDevRegKey =
      dll.Get<decltype(::SetupDiOpenDevRegKey)>("SetupDiOpenDevRegKey");
  decltype(&::SetupDiDestroyDeviceInfoList) destroyList =
      dll.Get<decltype(::SetupDiDestroyDeviceInfoList)>("SetupDiDestroyDeviceInfoList");

  // Asked before the first call, since a call through a null pointer would crash.
  bool Complete() const {
    return getClassDevs && enumDeviceInfo && registryProperty && openDevRegKey && destroyList;
  }
};

struct ListDestroyer {
  // Not owned: the SetupApi has to outlive the list, so InSetupApi declares it first.
  const SetupApi* api;
  void operator()(HDEVINFO list) const { api->destroyList(list); }
};
using DeviceList = std::unique_ptr<std::remove_pointer_t<HDEVINFO>, ListDestroyer>;

struct KeyCloser {
  void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// SetupAPI's failures are INVALID_HANDLE_VALUE, an owner's "none" is null.
template <typename Handle>
Handle NullIfInvalid(Handle handle) {
  return handle == reinterpret_cast<Handle>(INVALID_HANDLE_VALUE) ? nullptr : handle;
}

// A string or multi-string property; empty when the device has none.
std::wstring Property(const SetupApi& api, HDEVINFO list, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD size = 0;
  // Without a buffer the call fails but still gives the size in bytes, so the size is tested and
  // not the result.
  api.registryProperty(list, &device, property, nullptr, nullptr, 0, &size);
  if (size == 0) return {};
  // Bytes become characters, with one more for a terminator the registry may lack: 10 bytes give 6
  // characters.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!api.registryProperty(list, &device, property, nullptr, reinterpret_cast<BYTE*>(text.data()),
                            size, nullptr))
    return {};
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  // Only the NULs at the end are gone; those between the strings of a list stay, and UsbIdOf
  // splits on them.
  return text;
}

// The COM name the port's driver took, from the device's own key.
std::wstring PortNameOf(const SetupApi& api, HDEVINFO list, SP_DEVINFO_DATA& device) {
  const Key key(NullIfInvalid(
      api.openDevRegKey(list, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE)));
  if (!key) return {};
  wchar_t name[64] = {};
  DWORD size = sizeof name;
  // RegGetValueW ends the string with a NUL itself. A value of another type, or too long for the
  // buffer, fails and counts as no name.
  if (::RegGetValueW(key.get(), nullptr, L"PortName", RRF_RT_REG_SZ, nullptr, name, &size) !=
      ERROR_SUCCESS)
    return {};
  return name;
}

// The four hex digits after label ("VID_") in an ID.
std::optional<unsigned> HexAfter(std::wstring_view id, std::wstring_view label) {
  std::wstring upper(id);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  const std::size_t at = upper.find(label);
  // npos is tested first because adding to it would wrap. In USB\VID_0403 the label is at 4, so 4
  // + 4 + 4 = 12 characters are needed, just what is there.
  if (at == std::wstring::npos || upper.size() < at + label.size() + 4) return std::nullopt;
  const std::wstring digits = upper.substr(at + label.size(), 4);
  // wcstoul would stop at a wrong character and return the part before it.
  if (!std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return std::iswxdigit(c); }))
    return std::nullopt;
  return static_cast<unsigned>(std::wcstoul(digits.c_str(), nullptr, 16));
}

}  // namespace

std::string UsbIdOf(std::wstring_view hardwareIds) {
  while (!hardwareIds.empty()) {
    // The last ID may have no NUL; find then gives npos, and the minimum takes the rest.
    const std::size_t end = std::min(hardwareIds.find(L'\0'), hardwareIds.size());
    const std::wstring_view id = hardwareIds.substr(0, end);
    // Steps over the NUL too, but not past the end, which remove_prefix does not allow.
    hardwareIds.remove_prefix(std::min(end + 1, hardwareIds.size()));
    const auto vendor = HexAfter(id, L"VID_");
    const auto product = HexAfter(id, L"PID_");
    // Both must come from the same ID; halves of two IDs are not joined.
    if (!vendor || !product) continue;
    char text[16];
    // Padded to four digits, so 0x403 prints as 0403. Four digits each make at most 9 characters
    // and the NUL.
    std::snprintf(text, sizeof text, "%04x:%04x", *vendor, *product);
    return text;
  }
  return {};
}

std::vector<ComPort> InSetupApi() {
  std::vector<ComPort> ports;
  const SetupApi api;
  if (!api.Complete()) return ports;
  const DeviceList list(
      NullIfInvalid(api.getClassDevs(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT)),
      ListDestroyer{&api});
  if (!list) return ports;
  SP_DEVINFO_DATA device{};
  // SetupAPI refuses the structure unless its size is set beforehand.
  device.cbSize = sizeof device;
  // The call fails once i is past the last device, which ends the loop.
  for (DWORD i = 0; api.enumDeviceInfo(list.get(), i, &device); ++i) {
    // The class holds the printer ports as well, with their own names.
    const std::wstring port = PortNameOf(api, list.get(), device);
    if (port.empty()) continue;
    std::wstring name = Property(api, list.get(), device, SPDRP_FRIENDLYNAME);
    // The description stands in when the device has no friendly name; with neither, the product
    // stays empty and the port is still listed.
    if (name.empty()) name = Property(api, list.get(), device, SPDRP_DEVICEDESC);
    ports.push_back({nxr4::Narrow(port), nxr4::Narrow(name),
                     UsbIdOf(Property(api, list.get(), device, SPDRP_HARDWAREID))});
  }
  return ports;
}

}  // namespace ctl::comports
