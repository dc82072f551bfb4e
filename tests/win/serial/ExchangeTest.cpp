// Exchanges with a working unit: the command table, line settings changed while open, a
// port without modem lines, and the poll timer.

// The driver's header before <windows.h>, whose WM_TIMER macro would rename the
// framework's constant of that name.
#include "Support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "PumpedTimers.h"

namespace {

using namespace wintest;

// A complete reply must end the read at once, not at its limit.
TEST(WinExchange, EveryCommandIsAnsweredWithoutWaitingOutTheLimit) {
  TSerialDriver d(nullptr);
  ASSERT_TRUE(Connect(d, kTalker));
  const struct {
    const char* command;
    std::uint32_t length;
    const char* reply;
  } table[] = {
      {"?", 2, "OK\r"},           {"U?", 4, "NXR4\r"}, {"V?", 4, "S100\r"}, {"SON", 2, "OK\r"},
      {"CFG72123456", 2, "OK\r"}, {"DP?", 2, "P2\r"},  {"F?", 2, "F7\r"},   {"D?", 6, "123456\r"},
      {"CFG72123456", 2, "NG\r"},  // not armed by SON
  };
  constexpr std::uint32_t kLimit = 3000;
  for (const auto& row : table) {
    const auto start = Clock::now();
    EXPECT_EQ(Ask(d, row.command, row.length, kLimit), row.reply) << row.command;
    EXPECT_LT(MsSince(start), kLimit / 2) << row.command;
  }
}

// The unit answers only at 57600: what it hears shows what reached the line.
TEST(WinExchange, LineSettingsWrittenWhileOpenReachTheLine) {
  TSerialDriver d(nullptr);
  ASSERT_TRUE(Connect(d, kAt57600));
  EXPECT_EQ(Ask(d, "?", 2), "");
  d.SetBaudRate(br57600);
  EXPECT_EQ(Ask(d, "?", 2), "OK\r");
  d.SetBaudRateValue(38400);
  EXPECT_EQ(Ask(d, "?", 2), "");
  d.SetBaudRateValue(57600);
  EXPECT_EQ(Ask(d, "?", 2), "OK\r");

  // Read back from the line as Wine keeps it; a pseudo-terminal always has 8 data bits and
  // no parity, so only the stop bits show.
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  for (const auto& [bits, stop] : {std::pair{sb2BITS, TWOSTOPBITS}, {sb1BITS, ONESTOPBIT}}) {
    d.SetStopBits(bits);
    ASSERT_TRUE(::GetCommState(reinterpret_cast<HANDLE>(d.PortHandle()), &dcb));
    EXPECT_EQ(dcb.StopBits, stop);
    EXPECT_EQ(dcb.BaudRate, 57600u);
    EXPECT_EQ(Ask(d, "U?", 4), "NXR4\r");
  }

  // Any write of a line setting discards what is queued, the same value too.
  ASSERT_TRUE(d.SendZString("?\r"));
  const auto start = Clock::now();
  while (d.CountRX() < 3 && MsSince(start) < kSlack) ::Sleep(5);
  ASSERT_EQ(d.CountRX(), 3u);
  d.SetDataBits(db8BITS);
  EXPECT_EQ(d.CountRX(), 0u);
  EXPECT_TRUE(d.Connected());
}

// A pseudo-terminal has no modem lines: the driver says none are on, and the calls that
// move them fail without harm.
TEST(WinExchange, APortWithoutModemLinesStillTalks) {
  TSerialDriver d(nullptr);
  ASSERT_TRUE(Connect(d, kTalker));
  EXPECT_TRUE(d.GetLineStatus().Empty());
  for (bool on : {false, true}) {
    d.ToggleDTR(on);
    d.ToggleRTS(on);
    EXPECT_EQ(Ask(d, "?", 2), "OK\r") << "lines " << on;
  }

  // Told to look at the lines, a send finds none on and gives up at once.
  d.CheckLineStatus = true;
  d.OutputTimeout = 3000;
  const auto start = Clock::now();
  EXPECT_FALSE(d.SendZString("?\r"));
  EXPECT_LT(MsSince(start), 1000);
  d.CheckLineStatus = false;
  EXPECT_EQ(Ask(d, "V?", 4), "S100\r");
}

// Bytes that come when nobody reads are taken by the poll timer, here pumped by hand as
// nxr4ctl does.
TEST(WinExchange, ThePollTimerTakesStrayBytes) {
  TSerialDriver d(nullptr);
  std::string polled;
  d.OnReceiveData = [&](TSerialDriver*, const std::uint8_t* data, std::uint32_t size) {
    polled.append(reinterpret_cast<const char*>(data), size);
  };
  ASSERT_TRUE(Connect(d, kStray));
  EXPECT_EQ(Ask(d, "?", 2), "OK\r");
  const auto start = Clock::now();
  while (d.CountRX() < 2 && MsSince(start) < kSlack) ::Sleep(5);
  ASSERT_EQ(d.CountRX(), 2u) << "the unit's stray bytes did not come";

  ::Sleep(d.PollingDelay() + 10u);
  EXPECT_GE(fw::DeliverDueTimers(), 1u);
  EXPECT_EQ(polled, "#\r");
  EXPECT_EQ(d.CountRX(), 0u);
}

}  // namespace
