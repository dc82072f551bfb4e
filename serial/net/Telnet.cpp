/*
 * Separates a Telnet stream into plain data and command events, byte by byte, and builds the
 * escaped sequences for the other direction. The state, the half-built event and the negotiation
 * count stay in the Decoder, so a command may be cut anywhere between two Feed calls. Feed appends
 * to the caller's vectors, and an event's position is an index into that data vector, so the two
 * are best emptied together.
 */
#include "Telnet.h"

namespace telnet {

// Final for this decoder: nothing here clears the mark, and Feed tests it before each byte, so the
// rest of the input is left unread.
void Decoder::Break() noexcept {
  malformed_ = true;
  pending_ = {};
}

void Decoder::Feed(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data,
                   std::vector<Event>& events) {
  for (std::size_t i = 0; i < count && !malformed_; ++i) {
    const std::uint8_t b = bytes[i];
    switch (state_) {
      case State::Data:
        if (b == kIAC) {
          state_ = State::Command;
        } else {
          data.push_back(b);
          negotiationRun_ = 0;
        }
        break;
      case State::Command:
        if (b == kIAC) {
          data.push_back(b);
          negotiationRun_ = 0;
          state_ = State::Data;
        } else if (b >= kWILL && b <= kDONT) {
          pending_ = {b, 0, {}};
          state_ = State::Option;
        } else if (b == kSB) {
          pending_ = {kSB, 0, {}};
          state_ = State::SubOption;
        } else {
          state_ = State::Data;  // NOP, GA, a stray SE and the like carry nothing for us
        }
        break;
      case State::Option:
        // Counted before the test: the 512th negotiation in a row still becomes an event, the
        // 513th breaks the stream.
        if (++negotiationRun_ > kMaxNegotiationRun) {
          Break();
          break;
        }
        pending_.option = b;
        pending_.at = data.size();
        events.push_back(pending_);
        state_ = State::Data;
        break;
      case State::SubOption:
        pending_.option = b;
        state_ = State::SubData;
        break;
      case State::SubData:
        if (b == kIAC)
          state_ = State::SubIac;
        else if (pending_.payload.size() == kMaxSubnegotiation)
          Break();
        else
          pending_.payload.push_back(b);
        break;
      case State::SubIac:
        if (b == kIAC) {
          // A doubled 0xFF counts as one payload byte, and the limit is tested before adding, so
          // exactly 256 bytes still pass.
          if (pending_.payload.size() == kMaxSubnegotiation) {
            Break();
            break;
          }
          pending_.payload.push_back(b);
          state_ = State::SubData;
        } else if (b == kSE) {
          pending_.at = data.size();
          events.push_back(std::move(pending_));
          pending_ = {};
          negotiationRun_ = 0;
          state_ = State::Data;
        } else {
          // A command inside a subnegotiation breaks it off; the command itself is lost.
          pending_ = {};
          state_ = State::Data;
        }
        break;
    }
  }
}

void AppendEscaped(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // 01 FF 02 goes out as 01 FF FF 02; a lone FF would be read as the start of a command.
    out.push_back(bytes[i]);
    if (bytes[i] == kIAC) out.push_back(kIAC);
  }
}

void AppendNegotiation(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option) {
  out.insert(out.end(), {kIAC, verb, option});
}

void AppendSubnegotiation(std::vector<std::uint8_t>& out, std::uint8_t option,
                          const std::vector<std::uint8_t>& payload) {
  out.insert(out.end(), {kIAC, kSB, option});
  AppendEscaped(out, payload.data(), payload.size());
  out.insert(out.end(), {kIAC, kSE});
}

}  // namespace telnet
