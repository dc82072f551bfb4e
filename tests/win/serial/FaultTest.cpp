// Units that answer badly or not at all: every read ends by its silence limit and keeps
// what came.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Support.h"

namespace {

using namespace wintest;

TEST(WinFaults, ASilentUnitEndsTheReadByItsLimit) {
  TSerialDriver d(nullptr);
  ASSERT_TRUE(Connect(d, kSilent));
  ASSERT_TRUE(d.SendZString("?\r"));
  char buffer[4];
  std::memset(buffer, 0xEE, sizeof buffer);
  const auto start = Clock::now();
  EXPECT_EQ(d.ReadData_inTime(buffer, 3, 100), 0u);
  const long took = MsSince(start);
  EXPECT_GE(took, 100);
  EXPECT_LT(took, 100 + kSlack);
  EXPECT_EQ(d.InputTimeout, 100u);
  for (char c : buffer) EXPECT_EQ(c, static_cast<char>(0xEE));
  EXPECT_EQ(d.PollPauseCount(), 0);
}

// Waiting for a unit that takes its time must leave the processor to others.
TEST(WinFaults, ALongWaitTakesNextToNoProcessorTime) {
  TSerialDriver d(nullptr);
  ASSERT_TRUE(Connect(d, kSilent));
  char buffer[3];
  const double cpu = CpuMs();
  const auto start = Clock::now();
  EXPECT_EQ(d.ReadData_inTime(buffer, 3, 2000), 0u);
  const long took = MsSince(start);
  const double used = CpuMs() - cpu;
  EXPECT_GE(took, 2000);
  // The goal is 1 % of a core; Wine counts processor time in ticks of 10 ms.
  EXPECT_LT(used, 0.01 * static_cast<double>(took) + 20.0)
      << "ms of processor time in a wait of " << took << " ms";
}

TEST(WinFaults, APartReplyIsKeptAndNothingIsWrittenBehindIt) {
  TSerialDriver d(nullptr);
  ASSERT_TRUE(Connect(d, kShort));
  d.FlushBuffers(true, true);
  ASSERT_TRUE(d.SendZString("U?\r"));
  char buffer[6];
  std::memset(buffer, 0xEE, sizeof buffer);
  const auto start = Clock::now();
  EXPECT_EQ(d.ReadData_inTime(buffer, 5, 100), 1u);
  const long took = MsSince(start);
  EXPECT_GE(took, 100);
  EXPECT_LT(took, 100 + kSlack);
  EXPECT_EQ(buffer[0], 'N');
  for (int i = 1; i < 6; ++i) EXPECT_EQ(buffer[i], static_cast<char>(0xEE)) << i;
}

// Each byte restarts the silence limit: a reply slower than the limit as a whole, but not
// between its bytes, is read in full; one slower between its bytes is cut there.
TEST(WinFaults, TheLimitCountsSilenceNotTheWholeReply) {
  TSerialDriver d(nullptr);
  ASSERT_TRUE(Connect(d, kSlow));
  const struct {
    std::uint32_t limit;
    const char* reply;
    long atLeast;
  } table[] = {
      {2 * kSlowGapMs, "NXR4\r", 4 * static_cast<long>(kSlowGapMs)},
      {kSlowGapMs / 4, "N", static_cast<long>(kSlowGapMs / 4)},
  };
  for (const auto& row : table) {
    const auto start = Clock::now();
    EXPECT_EQ(Ask(d, "U?", 4, row.limit), row.reply) << "limit " << row.limit;
    const long took = MsSince(start);
    EXPECT_GE(took, row.atLeast) << "limit " << row.limit;
    EXPECT_LT(took, row.atLeast + kSlack) << "limit " << row.limit;
  }
}

}  // namespace
