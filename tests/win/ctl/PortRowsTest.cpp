// The COM ports Windows knows. Under Wine these are the prefix's dosdevices entries, which
// with-com-entries.sh makes for WinePrefixPorts as nxr4-sim --link does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ComPorts.h"
#include "PortRows.h"
#include "UnitLink.h"

namespace ctl {
namespace {

TEST(UsbId, FromTheHardwareIdsOfEachKindOfAdapter) {
  using namespace std::string_view_literals;
  const struct {
    std::wstring_view ids;  // a REG_MULTI_SZ without its last NUL
    std::string usb;
  } cases[] = {
      {L"USB\\VID_0403&PID_6001&REV_0600\0USB\\VID_0403&PID_6001"sv, "0403:6001"},
      {L"FTDIBUS\\COMPORT&VID_0403&PID_6015"sv, "0403:6015"},
      {L"USB\\VID_1A86&PID_7523&REV_0264"sv, "1a86:7523"},
      // The ID that has them need not be the first.
      {L"USBSER\\COMPORT\0USB\\VID_2341&PID_0043&MI_00"sv, "2341:0043"},
      {L"ACPI\\PNP0501\0*PNP0501"sv, ""},  // a built-in port
      {L"BTHENUM\\{00001101-0000-1000-8000-00805f9b34fb}_VID&0001005d_PID&0223"sv, ""},
      {L"USB\\VID_04G3&PID_6001"sv, ""},        // not hex
      {L"USB\\VID_0403\0USB\\PID_6001"sv, ""},  // not in one ID
      {L"USB\\VID_0403&PID_60"sv, ""},          // cut short
      {L""sv, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(comports::UsbIdOf(c.ids), c.usb) << std::string(c.ids.begin(), c.ids.end());
}

const PortRow* Find(const std::vector<PortRow>& rows, const std::string& com) {
  const auto it =
      std::find_if(rows.begin(), rows.end(), [&](const PortRow& r) { return r.com == com; });
  return it == rows.end() ? nullptr : &*it;
}

TEST(WinePrefixPorts, AreListedOnceEachByNumberWithoutOpeningThem) {
  const std::vector<PortRow> rows = PortRows();
  const PortRow* present = Find(rows, "COM57");
  ASSERT_NE(present, nullptr) << "no COM57: run through with-com-entries.sh";
  EXPECT_TRUE(present->exists);
  EXPECT_EQ(present->device, R"(\\.\COM57)");
  for (const std::string& none : {present->byId, present->holder, present->usb})
    EXPECT_EQ(none, "");

  // Wine opens no port through an entry that leads nowhere.
  EXPECT_EQ(Find(rows, "COM58"), nullptr);

  unsigned last = 0;
  for (const PortRow& row : rows) {
    const unsigned n = ComNumberOf(row.com);
    EXPECT_NE(n, 0u) << "not a COM port: " << row.com << " " << row.device;  // comx, com0
    EXPECT_GT(n, last) << row.com << " out of order or twice";
    last = n;
  }
}

}  // namespace
}  // namespace ctl
