// A unit that goes away in the middle of a reply, as an unplugged adapter does, and comes
// back on a new device under the same name.

// The driver's header before <windows.h>, whose WM_TIMER macro would rename the
// framework's constant of that name.
#include "Support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace wintest;

TEST(WinHangUp, EveryCallEndsByItsLimitAndTheNextConnectWorks) {
  TSerialDriver d(nullptr);
  ASSERT_TRUE(Connect(d, kHangUp));
  d.FlushBuffers(true, true);
  ASSERT_TRUE(d.SendZString("U?\r"));
  char buffer[8];
  std::memset(buffer, 0xEE, sizeof buffer);
  auto start = Clock::now();
  const std::uint32_t got = d.ReadData_inTime(buffer, 5, 300);
  long took = MsSince(start);
  EXPECT_EQ(std::string(buffer, got), "NX");  // what came before the line went
  EXPECT_EQ(buffer[got], static_cast<char>(0xEE));
  EXPECT_GE(took, 300);
  EXPECT_LT(took, 300 + kSlack);

  // Gone: nothing to read, nothing can be sent, and waiting for it costs no processor time.
  EXPECT_TRUE(d.Connected());
  EXPECT_EQ(d.CountRX(), 0u);
  EXPECT_EQ(d.OutFreeSpace(), 0u);
  const double cpu = CpuMs();
  start = Clock::now();
  EXPECT_EQ(d.ReadData_inTime(buffer, 3, 1000), 0u);
  took = MsSince(start);
  EXPECT_GE(took, 1000);
  EXPECT_LT(took, 1000 + kSlack);
  // 1 % of a core, and the 10 ms ticks Wine counts processor time in.
  EXPECT_LT(CpuMs() - cpu, 0.01 * static_cast<double>(took) + 20.0)
      << "ms of processor time in a wait of " << took << " ms";
  d.OutputTimeout = 300;
  start = Clock::now();
  EXPECT_FALSE(d.SendZString("?\r"));
  took = MsSince(start);
  EXPECT_GE(took, 300);
  EXPECT_LT(took, 300 + kSlack);

  // The unit comes back on a new pseudo-terminal under the same COM name.
  d.Disconnect();
  start = Clock::now();
  while (!d.Connect() && MsSince(start) < 10000) ::Sleep(50);
  ASSERT_TRUE(d.Connected()) << "COM" << int(kHangUp) << " did not come back";
  EXPECT_EQ(Ask(d, "?", 2, 300), "O");  // and goes again in the middle of its reply
}

}  // namespace
