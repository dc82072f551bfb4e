// What a device server sends, without a socket: the data held for the reader never passes
// its limit whatever comes and however it is cut, the oldest bytes are the ones kept, and
// the Telnet side answers, purges and breaks off as the port needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "NetReceiver.h"
#include "Telnet.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using serialport::NetReceiver;
namespace t = telnet;
constexpr std::size_t kLimit = NetReceiver::kHeldLimit;

Bytes ReadAll(NetReceiver& r) {
  Bytes out(r.Available());
  out.resize(r.Read(out.data(), out.size()));
  return out;
}

struct Flood {
  const char* name;
  bool rfc2217;
  std::uint8_t byte;
};

void PrintTo(const Flood& f, std::ostream* os) {
  *os << f.name;
}

class Floods : public ::testing::TestWithParam<Flood> {};

// A megabyte nobody reads: the first kLimit bytes stay, every one after is counted as
// dropped, and once read there is room again.
TEST_P(Floods, HoldNoMoreThanTheLimitAndCountTheRest) {
  const Flood& f = GetParam();
  NetReceiver r(f.rfc2217);
  const Bytes data(4096, f.byte);
  Bytes chunk;
  if (f.rfc2217)
    t::AppendEscaped(chunk, data.data(), data.size());
  else
    chunk = data;
  const std::uint8_t first = 'S';
  r.Feed(&first, 1);
  constexpr std::size_t kChunks = 256;  // 1 MiB of data
  for (std::size_t i = 0; i < kChunks; ++i) {
    r.Feed(chunk.data(), chunk.size());
    ASSERT_LE(r.Available(), kLimit);
  }
  EXPECT_EQ(r.Available(), kLimit);
  EXPECT_EQ(r.Overrun(), 1 + kChunks * data.size() - kLimit);
  EXPECT_FALSE(r.Malformed());
  const Bytes held = ReadAll(r);
  ASSERT_EQ(held.size(), kLimit);
  // The first bytes are the ones kept, as a serial line keeps what it had.
  EXPECT_EQ(held[0], 'S');
  EXPECT_TRUE(std::all_of(held.begin() + 1, held.end(), [&](auto b) { return b == f.byte; }));
  r.Feed(chunk.data(), chunk.size());
  EXPECT_EQ(r.Available(), data.size());
}

INSTANTIATE_TEST_SUITE_P(Receive, Floods,
                         ::testing::Values(Flood{"raw_letters", false, 'A'},
                                           Flood{"raw_ff", false, 0xFF},
                                           Flood{"rfc2217_letters", true, 'A'},
                                           Flood{"rfc2217_doubled_ff", true, 0xFF}),
                         [](const auto& info) { return std::string(info.param.name); });

// Random feeds and reads against a plain model of a bounded queue: the ring gives back
// exactly what a queue that drops beyond its limit would, across every wrap.
TEST(NetReceiver, GivesBackWhatABoundedQueueWouldAcrossEveryWrap) {
  std::mt19937 random(2217);
  NetReceiver r(false);
  std::deque<std::uint8_t> model;
  std::uint64_t dropped = 0;
  std::uint8_t next = 0;
  for (int step = 0; step < 5000; ++step) {
    Bytes in(random() % 3000);
    for (auto& b : in) b = next++;
    r.Feed(in.data(), in.size());
    for (const auto b : in) {
      if (model.size() < kLimit)
        model.push_back(b);
      else
        ++dropped;
    }
    Bytes out(random() % 3000);
    out.resize(r.Read(out.data(), out.size()));
    ASSERT_LE(out.size(), model.size());
    ASSERT_TRUE(std::equal(out.begin(), out.end(), model.begin())) << "step " << step;
    model.erase(model.begin(), model.begin() + static_cast<long>(out.size()));
    ASSERT_EQ(r.Available(), model.size());
  }
  EXPECT_EQ(r.Overrun(), dropped);
  EXPECT_GT(dropped, 0u);
}

TEST(NetReceiver, APurgeAckEndsTheDiscardingWhereItCameInTheData) {
  NetReceiver r(true);
  r.SetComPortHandler([&](const Bytes& payload) {
    if (payload == Bytes{112, 3}) r.SetDiscarding(false);
  });
  r.SetDiscarding(true);
  Bytes wire = {'o', 'l', 'd'};
  t::AppendSubnegotiation(wire, t::kComPort, {112, 3});
  wire.insert(wire.end(), {'n', t::kIAC, t::kIAC, 'w'});
  // Cut inside the acknowledgement: the data before it is still dropped.
  r.Feed(wire.data(), 5);
  r.Feed(wire.data() + 5, wire.size() - 5);
  EXPECT_EQ(ReadAll(r), (Bytes{'n', 0xFF, 'w'}));
  EXPECT_EQ(r.Overrun(), 0u);  // discarded on purpose, not for want of room
}

// Each refusal once, however often the server asks: its answers cannot pile up.
TEST(NetReceiver, AnswersEachOptionOnceAndNoMore) {
  NetReceiver r(true);
  r.Offer();
  const std::size_t offered = r.Replies().size();
  EXPECT_EQ(offered, 15u);
  r.Replies().clear();
  Bytes wire;
  for (int round = 0; round < 200; ++round) {
    for (int option = 0; option < 256; ++option) {
      t::AppendNegotiation(wire, round % 2 ? t::kDO : t::kWILL, static_cast<std::uint8_t>(option));
      wire.push_back('.');  // data between, so no run is ever too long
    }
  }
  r.Feed(wire.data(), wire.size());
  EXPECT_FALSE(r.Malformed());
  EXPECT_TRUE(r.ComPortAccepted());
  // Echo and every other unwanted option refused once (256 - 3 wanted), the server's
  // COM-PORT-OPTION taken once; binary and suppress-go-ahead were offered already.
  EXPECT_EQ(r.Replies().size(), (256u - 3u + 1u) * 3u);
  const Bytes refuseEcho = {t::kIAC, t::kDONT, t::kEcho};
  EXPECT_NE(
      std::search(r.Replies().begin(), r.Replies().end(), refuseEcho.begin(), refuseEcho.end()),
      r.Replies().end());
}

TEST(NetReceiver, TakesNothingOnceTheStreamIsMalformed) {
  NetReceiver r(true);
  Bytes wire = {'a', t::kIAC, t::kSB, t::kComPort};
  wire.insert(wire.end(), t::kMaxSubnegotiation + 1, 'x');
  r.Feed(wire.data(), wire.size());
  ASSERT_TRUE(r.Malformed());
  const Bytes after = {'b', 'c', t::kIAC, t::kDO, t::kComPort};
  r.Feed(after.data(), after.size());
  EXPECT_EQ(ReadAll(r), (Bytes{'a'}));
  EXPECT_FALSE(r.ComPortAccepted());
}

TEST(NetReceiver, HeldTextIsPrintableAndCut) {
  NetReceiver r(false);
  const std::string said =
      "Port already in use\r\n\x1b[2J\x07"
      "by another";
  r.Feed(reinterpret_cast<const std::uint8_t*>(said.data()), said.size());
  EXPECT_EQ(r.HeldText(200), "Port already in use [2Jby another");
  EXPECT_EQ(r.HeldText(4), "Port");
}

}  // namespace
