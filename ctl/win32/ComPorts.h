#pragma once

// Where Windows keeps the COM ports it knows; PortRows puts the places together.
#include <string>
#include <string_view>
#include <vector>

namespace ctl::comports {

struct ComPort {
  std::string name;  // COMn as the place writes it (Wine's entries: comn); may be another name
  std::string product = {};  // the name Device Manager shows
  std::string usb = {};      // vendor:product in lowercase hex, for a USB adapter
};

// The devices present in the Ports class (GUID_DEVCLASS_PORTS), with their names and ids.
std::vector<ComPort> InSetupApi();

// The DOS device names that start with COM: the ports of drivers outside the Ports class
// too.
std::vector<ComPort> InDosDevices();

// Under Wine, the prefix's dosdevices/comN entries that lead somewhere: each is a port Wine
// opens, though neither of the above may list it. Nothing elsewhere.
std::vector<ComPort> InWinePrefix();

// "0403:6001" from hardware IDs (a REG_MULTI_SZ, NULs and all) such as
// USB\VID_0403&PID_6001&REV_0600 or FTDIBUS\COMPORT&VID_0403&PID_6001; empty when no ID has
// both.
std::string UsbIdOf(std::wstring_view hardwareIds);

}  // namespace ctl::comports
