#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The Telnet stream as RFC 854 and RFC 2217 have it: data with 0xFF doubled, option
// negotiation, and subnegotiations that may arrive split over any number of reads.
namespace telnet {

inline constexpr std::uint8_t kSE = 240;
inline constexpr std::uint8_t kNOP = 241;
inline constexpr std::uint8_t kSB = 250;
inline constexpr std::uint8_t kWILL = 251;
inline constexpr std::uint8_t kWONT = 252;
inline constexpr std::uint8_t kDO = 253;
inline constexpr std::uint8_t kDONT = 254;
inline constexpr std::uint8_t kIAC = 255;

inline constexpr std::uint8_t kBinary = 0;
inline constexpr std::uint8_t kEcho = 1;
inline constexpr std::uint8_t kSuppressGoAhead = 3;
inline constexpr std::uint8_t kComPort = 44;

// COM-PORT-OPTION commands, client to server; the server answers with the code + 100.
namespace comport {
inline constexpr std::uint8_t kSetBaudRate = 1;
inline constexpr std::uint8_t kSetDataSize = 2;
inline constexpr std::uint8_t kSetParity = 3;
inline constexpr std::uint8_t kSetStopSize = 4;
inline constexpr std::uint8_t kSetControl = 5;
inline constexpr std::uint8_t kNotifyLineState = 6;
inline constexpr std::uint8_t kNotifyModemState = 7;
inline constexpr std::uint8_t kFlowSuspend = 8;
inline constexpr std::uint8_t kFlowResume = 9;
inline constexpr std::uint8_t kPurgeData = 12;
inline constexpr std::uint8_t kServerOffset = 100;

inline constexpr std::uint8_t kControlNoFlow = 1;
inline constexpr std::uint8_t kControlXonXoff = 2;
inline constexpr std::uint8_t kControlHardware = 3;
inline constexpr std::uint8_t kControlDtrOn = 8;
inline constexpr std::uint8_t kControlDtrOff = 9;
inline constexpr std::uint8_t kControlRtsOn = 11;
inline constexpr std::uint8_t kControlRtsOff = 12;

inline constexpr std::uint8_t kPurgeReceive = 1;
inline constexpr std::uint8_t kPurgeTransmit = 2;
inline constexpr std::uint8_t kPurgeBoth = 3;

// NOTIFY-MODEMSTATE bits.
inline constexpr std::uint8_t kModemCd = 0x80;
inline constexpr std::uint8_t kModemRing = 0x40;
inline constexpr std::uint8_t kModemDsr = 0x20;
inline constexpr std::uint8_t kModemCts = 0x10;
}  // namespace comport

// One command out of the stream: a negotiation (verb WILL/WONT/DO/DONT) or a
// subnegotiation (verb SB, its bytes unescaped in payload).
struct Event {
  std::uint8_t verb = 0;
  std::uint8_t option = 0;
  std::vector<std::uint8_t> payload;
  std::size_t at = 0;  // where in the data it came: how many data bytes precede it
  friend bool operator==(const Event&, const Event&) = default;
};

// The longest subnegotiation taken, unescaped. An RFC 2217 message is a command byte and at
// most four bytes of value, or a signature: a server's name and version, free text.
inline constexpr std::size_t kMaxSubnegotiation = 256;
// The most negotiations taken in a row with no data or subnegotiation between them: one
// answer for each of the 256 options on each side is all a peer that does not repeat
// itself can have to say.
inline constexpr std::size_t kMaxNegotiationRun = 512;

// Splits what the peer sends into data and commands; keeps its place between reads. A
// stream that breaks either limit above is malformed: from there on nothing is taken.
class Decoder {
 public:
  void Feed(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data,
            std::vector<Event>& events);
  bool Malformed() const noexcept { return malformed_; }

 private:
  enum class State { Data, Command, Option, SubOption, SubData, SubIac };
  void Break() noexcept;
  State state_ = State::Data;
  Event pending_;
  std::size_t negotiationRun_ = 0;
  bool malformed_ = false;
};

// Data with every 0xFF doubled, appended to out.
void AppendEscaped(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t count);
void AppendNegotiation(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option);
void AppendSubnegotiation(std::vector<std::uint8_t>& out, std::uint8_t option,
                          const std::vector<std::uint8_t>& payload);

}  // namespace telnet
