// Dynamic annotation: the name is held by the system's accessibility service for the
// window, so a screen reader gets it without a server of our own.
#include "Accessible.h"

#include <oleacc.h>

#include "Native.h"

namespace fw::win32 {

namespace {

constexpr GUID kAccPropServices = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kIAccPropServices = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kNameProperty = {
    0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

IAccPropServices* Services() {
  // Made on first use and kept: the service goes with the thread's COM.
  static IAccPropServices* services = [] {
    IAccPropServices* made = nullptr;
    const HRESULT init = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) return made;
    if (FAILED(::CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                  kIAccPropServices, reinterpret_cast<void**>(&made))))
      made = nullptr;
    return made;
  }();
  return services;
}

}  // namespace

bool SetAccessibleName(HWND window, const std::string& name) {
  IAccPropServices* services = Services();
  if (services == nullptr) return false;
  MSAAPROPID property = kNameProperty;
  if (name.empty())
    return SUCCEEDED(services->ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, &property, 1));
  return SUCCEEDED(
      services->SetHwndPropStr(window, OBJID_CLIENT, CHILDID_SELF, property, Wide(name).c_str()));
}

}  // namespace fw::win32
