// The Telnet codec: data with 0xFF doubled, negotiations and subnegotiations, the same
// whichever way the stream is cut into reads.
#include <gtest/gtest.h>

#include "Telnet.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using telnet::Event;
namespace t = telnet;

struct Stream {
  const char* name;
  Bytes wire;
  Bytes data;
  std::vector<Event> events;
};

void PrintTo(const Stream& s, std::ostream* os) {
  *os << s.name;
}

class Decodes : public ::testing::TestWithParam<Stream> {};

TEST_P(Decodes, AlikeForEveryCutOfTheStream) {
  const Stream& s = GetParam();
  // In one piece, byte by byte, and cut once at every place.
  for (std::size_t cut = 0; cut <= s.wire.size(); ++cut) {
    for (const bool single : {false, true}) {
      t::Decoder d;
      Bytes data;
      std::vector<Event> events;
      if (single) {
        for (const auto b : s.wire) d.Feed(&b, 1, data, events);
      } else {
        d.Feed(s.wire.data(), cut, data, events);
        d.Feed(s.wire.data() + cut, s.wire.size() - cut, data, events);
      }
      EXPECT_EQ(data, s.data) << "cut " << cut << " single " << single;
      EXPECT_EQ(events, s.events) << "cut " << cut << " single " << single;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Telnet, Decodes,
    ::testing::Values(
        Stream{"plain_data", {'O', 'K', '\r'}, {'O', 'K', '\r'}, {}},
        Stream{"doubled_ff_is_one_data_byte", {'A', t::kIAC, t::kIAC, 'B'}, {'A', 0xFF, 'B'}, {}},
        Stream{"negotiations_between_data",
               {'A', t::kIAC, t::kDO, t::kComPort, 'B', t::kIAC, t::kWILL, t::kEcho},
               {'A', 'B'},
               {{t::kDO, t::kComPort, {}, 1}, {t::kWILL, t::kEcho, {}, 2}}},
        Stream{"baud_rate_ack",
               {t::kIAC, t::kSB, t::kComPort, 101, 0x00, 0x00, 0x96, 0x00, t::kIAC, t::kSE, 'X'},
               {'X'},
               {{t::kSB, t::kComPort, {101, 0x00, 0x00, 0x96, 0x00}, 0}}},
        Stream{"ff_inside_a_subnegotiation",
               {t::kIAC, t::kSB, t::kComPort, 101, 0x00, t::kIAC, t::kIAC, 0x01, 0x02, t::kIAC,
                t::kSE},
               {},
               {{t::kSB, t::kComPort, {101, 0x00, 0xFF, 0x01, 0x02}, 0}}},
        Stream{"nop_and_ga_carry_nothing", {t::kIAC, t::kNOP, 'Z', t::kIAC, 249}, {'Z'}, {}},
        Stream{"broken_subnegotiation_is_dropped",
               {t::kIAC, t::kSB, t::kComPort, 107, t::kIAC, t::kNOP, 'Q'},
               {'Q'},
               {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetEncoding, DoublesEveryFfInDataAndSubnegotiations) {
  Bytes out;
  const Bytes data = {0x01, 0xFF, 0xFF, 0x02};
  t::AppendEscaped(out, data.data(), data.size());
  EXPECT_EQ(out, (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}));
  out.clear();
  t::AppendSubnegotiation(out, t::kComPort, {1, 0x00, 0x00, 0x00, 0xFF});
  EXPECT_EQ(out, (Bytes{t::kIAC, t::kSB, t::kComPort, 1, 0, 0, 0, 0xFF, 0xFF, t::kIAC, t::kSE}));
  out.clear();
  t::AppendNegotiation(out, t::kWILL, t::kComPort);
  EXPECT_EQ(out, (Bytes{t::kIAC, t::kWILL, t::kComPort}));
}

// What an encoder writes, a decoder reads back as it was, 0xFF bytes and all.
TEST(TelnetEncoding, RoundTripsEveryByteValue) {
  Bytes all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  Bytes wire;
  t::AppendEscaped(wire, all.data(), all.size());
  t::Decoder d;
  Bytes data;
  std::vector<Event> events;
  d.Feed(wire.data(), wire.size(), data, events);
  EXPECT_EQ(data, all);
  EXPECT_TRUE(events.empty());
}

}  // namespace
