// The Telnet codec: data with 0xFF doubled, negotiations and subnegotiations, the same
// whichever way the stream is cut into reads.
#include <gtest/gtest.h>

#include "Telnet.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using telnet::Event;
namespace t = telnet;

// One decoder case: the bytes on the wire and what must come out of them. An event's last field is
// the number of data bytes decoded before it, so a DO right after 'A' has 1. Cases that leave
// malformed out expect a sound stream.
struct Stream {
  const char* name;
  Bytes wire;
  Bytes data;
  std::vector<Event> events;
  bool malformed = false;
};

void PrintTo(const Stream& s, std::ostream* os) {
  *os << s.name;
}

class Decodes : public ::testing::TestWithParam<Stream> {};

TEST_P(Decodes, AlikeForEveryCutOfTheStream) {
  // Cut 0 and cut size give the whole stream in one call, with an empty call before or after it.
  const Stream& s = GetParam();
  // In one piece, byte by byte, and cut once at every place.
  for (std::size_t cut = 0; cut <= s.wire.size(); ++cut) {
    for (const bool single : {false, true}) {
      // A new decoder for each pass, since it carries its state from one Feed to the next.
      t::Decoder d;
      Bytes data;
      std::vector<Event> events;
      if (single) {
        for (const auto b : s.wire) d.Feed(&b, 1, data, events);
      } else {
        d.Feed(s.wire.data(), cut, data, events);
        // The rest must go on from where the first call stopped. With 'A', 0xFF, 0xFF, 'B' cut at
        // 2, the first call ends on a lone 0xFF, and only this one shows that it was a data byte.
        d.Feed(s.wire.data() + cut, s.wire.size() - cut, data, events);
      }
      EXPECT_EQ(data, s.data) << "cut " << cut << " single " << single;
      EXPECT_EQ(events, s.events) << "cut " << cut << " single " << single;
      EXPECT_EQ(d.Malformed(), s.malformed) << "cut " << cut << " single " << single;
    }
  }
}

// In the baud rate case the four bytes after 101 are the rate, high byte first: 0x00009600 is
// 38400. A subnegotiation broken by another command gives no event, yet the stream is not
// malformed and the 'Q' after it is still data.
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

// A subnegotiation of payload (escaped on the wire), then data.
Bytes SubWire(const Bytes& payload, const Bytes& after) {
  Bytes wire;
  t::AppendSubnegotiation(wire, t::kComPort, payload);
  wire.insert(wire.end(), after.begin(), after.end());
  return wire;
}

// n negotiations in a row (WILL of options 0, 1, ...), then data.
Bytes Negotiations(std::size_t n, const Bytes& after, std::vector<Event>* events = nullptr) {
  // Each negotiation is three bytes, and the option number starts again at 0 after 255. The events
  // are added with position 0, which holds only while no data precedes the run; callers that put
  // data first correct it.
  Bytes wire;
  for (std::size_t i = 0; i < n; ++i) {
    const auto option = static_cast<std::uint8_t>(i % 256);
    t::AppendNegotiation(wire, t::kWILL, option);
    if (events != nullptr) events->push_back({t::kWILL, option, {}, 0});
  }
  wire.insert(wire.end(), after.begin(), after.end());
  return wire;
}

std::vector<Event> EventsOf(std::size_t n) {
  std::vector<Event> events;
  // Only the events are wanted here; the wire bytes returned are dropped.
  Negotiations(n, {}, &events);
  return events;
}

Stream LongestSubnegotiation() {
  // 0xFF doubled on the wire counts once: the limit is on what the message carries.
  const Bytes payload(t::kMaxSubnegotiation, 0xFF);
  // The message takes twice kMaxSubnegotiation bytes on the wire and must still be accepted, with
  // the 'K' after it read as data.
  return {"longest_subnegotiation_taken",
          SubWire(payload, {'K'}),
          {'K'},
          {{t::kSB, t::kComPort, payload, 0}}};
}

// One byte over the limit. The expected data is empty, as the 'K' behind the message must not be
// taken once the stream is malformed. A fill of 0xFF shows that the limit falls at the same
// payload length when every byte is doubled.
Stream SubnegotiationOneTooLong(std::uint8_t fill) {
  return {
      fill == 0xFF ? "subnegotiation_of_doubled_ff_one_too_long" : "subnegotiation_one_too_long",
      SubWire(Bytes(t::kMaxSubnegotiation + 1, fill), {'K'}),
      {},
      {},
      true};
}

Stream RunThenData() {
  // A data byte ends a run: two runs of the most, one after the other, are taken.
  Bytes wire = Negotiations(t::kMaxNegotiationRun, {'a'});
  const Bytes second = Negotiations(t::kMaxNegotiationRun, {'b'});
  wire.insert(wire.end(), second.begin(), second.end());
  std::vector<Event> events = EventsOf(t::kMaxNegotiationRun);
  for (auto e : EventsOf(t::kMaxNegotiationRun)) {
    // The 'a' is already in the data when the second run arrives. Were the count not started
    // afresh there, the two runs together would pass the limit and the stream would be malformed.
    e.at = 1;
    events.push_back(e);
  }
  return {"a_data_byte_ends_a_run_of_negotiations", wire, {'a', 'b'}, events};
}

INSTANTIATE_TEST_SUITE_P(
    Limits, Decodes,
    ::testing::Values(LongestSubnegotiation(), SubnegotiationOneTooLong('x'),
                      SubnegotiationOneTooLong(0xFF),
                      Stream{"endless_subnegotiation_breaks_before_its_end",
                             [] {
                               Bytes wire = {t::kIAC, t::kSB, t::kComPort};
                               // No IAC SE follows, so the decoder has to give up at the limit by
                               // itself instead of collecting until an end comes.
                               wire.insert(wire.end(), 3 * t::kMaxSubnegotiation, 'x');
                               return wire;
                             }(),
                             {},
                             {},
                             true},
                      Stream{"longest_run_of_negotiations_taken",
                             Negotiations(t::kMaxNegotiationRun, {'D'}),
                             {'D'},
                             [] {
                               // The run opens the stream, so the position 0 that Negotiations
                               // gives is right as it is.
                               auto events = EventsOf(t::kMaxNegotiationRun);
                               return events;
                             }()},
                      // What came before the broken run is kept; nothing after it is taken.
                      Stream{"run_of_negotiations_one_too_long",
                             [] {
                               Bytes wire = {'A'};
                               // One negotiation more than allowed: the first kMaxNegotiationRun
                               // give events, the last one breaks the stream, and the 'D' is lost
                               // with it.
                               const Bytes run = Negotiations(t::kMaxNegotiationRun + 1, {'D'});
                               wire.insert(wire.end(), run.begin(), run.end());
                               return wire;
                             }(),
                             {'A'},
                             [] {
                               auto events = EventsOf(t::kMaxNegotiationRun);
                               // The 'A' comes before the whole run, so each event stands at
                               // position 1.
                               for (auto& e : events) e.at = 1;
                               return events;
                             }(),
                             true},
                      RunThenData()),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetEncoding, DoublesEveryFfInDataAndSubnegotiations) {
  Bytes out;
  const Bytes data = {0x01, 0xFF, 0xFF, 0x02};
  t::AppendEscaped(out, data.data(), data.size());
  EXPECT_EQ(out, (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}));
  out.clear();
  // A value ending in 0xFF is the case that matters: undoubled, it would run into the closing IAC
  // SE. The framing bytes themselves stay single.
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
  // 257 bytes on the wire: the 256 values and one more for the doubled 0xFF. That value comes
  // last, so without the doubling the decoder would still be waiting for a command and the data
  // would be one byte short.
  t::AppendEscaped(wire, all.data(), all.size());
  t::Decoder d;
  Bytes data;
  std::vector<Event> events;
  d.Feed(wire.data(), wire.size(), data, events);
  EXPECT_EQ(data, all);
  EXPECT_TRUE(events.empty());
}

}  // namespace
