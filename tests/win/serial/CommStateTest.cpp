/*
 * Checks the device control block that CommStateOf builds from line settings, without opening a
 * port. Each table row pairs settings with the fields they choose. The loop compares those fields
 * first, then the ones that must come out the same for every row.
 */
#include "CommState.h"

#include <gtest/gtest.h>

namespace {

using serialport::CommStateOf;
using serialport::LineSettings;

// The fields the settings choose; every other field of the block is fixed.
struct Expected {
  DWORD baud;
  BYTE byteSize, parity, stopBits;
  // One flag stands for both fOutX and fInX, because the setting switches XON/XOFF for the two
  // directions together.
  DWORD dtrControl, rtsControl, outxCtsFlow, xonXoff;
  // A quarter of the row's last setting, rounded down, expected in both XonLim and XoffLim: 2048
  // gives 512, and 1001 gives 250.
  WORD limit;
};

TEST(CommStateTest, SettingsBecomeTheDeviceControlBlock) {
  const struct {
    const char* what;
    LineSettings settings;
    Expected dcb;
  } table[] = {
      {"the tool's line: 8N1, RTS and DTR on",
       {115200, 8, 0, 0, false, false, true, true, 2048},
       {115200, 8, NOPARITY, ONESTOPBIT, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, 0, 0, 512}},
      {"a custom speed, 7E2, XON/XOFF, both lines off, the smallest queue",
       {12345, 7, 2, 2, false, true, false, false, 128},
       {12345, 7, EVENPARITY, TWOSTOPBITS, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE, 0, 1, 32}},
      {"RTS/CTS drives RTS whatever else is said, 5 bits, mark, 1.5 stop bits",
       {300, 5, 3, 1, true, false, true, false, 8192},
       {300, 5, MARKPARITY, ONE5STOPBITS, DTR_CONTROL_ENABLE, RTS_CONTROL_HANDSHAKE, 1, 0, 2048}},
      {"odd parity, 6 bits, RTS on with DTR off, a queue that does not divide by 4",
       {256000, 6, 1, 0, false, false, false, true, 1001},
       {256000, 6, ODDPARITY, ONESTOPBIT, DTR_CONTROL_DISABLE, RTS_CONTROL_ENABLE, 0, 0, 250}},
      {"space parity",
       {9600, 8, 4, 0, false, false, true, true, 2048},
       {9600, 8, SPACEPARITY, ONESTOPBIT, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE, 0, 0, 512}},
  };
  for (const auto& row : table) {
    // The expectations print only field names and values, so the trace is what tells which row
    // failed.
    SCOPED_TRACE(row.what);
    const DCB dcb = CommStateOf(row.settings);
    const Expected& e = row.dcb;
    EXPECT_EQ(dcb.BaudRate, e.baud);
    EXPECT_EQ(dcb.ByteSize, e.byteSize);
    EXPECT_EQ(dcb.Parity, e.parity);
    EXPECT_EQ(dcb.StopBits, e.stopBits);
    EXPECT_EQ(dcb.fDtrControl, e.dtrControl);
    EXPECT_EQ(dcb.fRtsControl, e.rtsControl);
    EXPECT_EQ(dcb.fOutxCtsFlow, e.outxCtsFlow);
    EXPECT_EQ(dcb.fOutX, e.xonXoff);
    EXPECT_EQ(dcb.fInX, e.xonXoff);
    EXPECT_EQ(dcb.XonLim, e.limit);
    EXPECT_EQ(dcb.XoffLim, e.limit);

    // The size in bytes of the Win32 DCB structure, which the system wants in this field.
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 0u) << "received parity is never checked";
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDsrSensitivity, 0u);
    EXPECT_EQ(dcb.fTXContinueOnXoff, 0u);
    EXPECT_EQ(dcb.fErrorChar, 0u);
    EXPECT_EQ(dcb.fNull, 0u);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    // DC1 and DC3, the usual XON and XOFF characters, expected even in rows without software flow
    // control.
    EXPECT_EQ(dcb.XonChar, 17);
    EXPECT_EQ(dcb.XoffChar, 19);
    EXPECT_EQ(dcb.ErrorChar, 0);
    EXPECT_EQ(dcb.EofChar, 0);
    EXPECT_EQ(dcb.EvtChar, 0);
  }
}

}  // namespace
