/*
 * One index walks the whole buffer and moves on only past finished units, so data and commands
 * come out in stream order with their offsets. Data bytes and complete subnegotiations reset the
 * count of negotiations in a row.
 */
#include "TelnetModel.h"

namespace fuzz {

namespace {
constexpr std::uint8_t kIAC = 255, kSB = 250, kSE = 240, kWILL = 251, kDONT = 254;
}

TelnetMeaning ReadTelnet(const std::vector<std::uint8_t>& s, TelnetLimits limits) {
  TelnetMeaning m;
  const std::size_t n = s.size();
  std::size_t run = 0;  // negotiations in a row
  const auto data = [&](std::uint8_t b, std::size_t end) {
    m.data.push_back(b);
    m.dataEnd.push_back(end);
    run = 0;
  };
  std::size_t i = 0;
  while (i < n && !m.malformedAt) {
    if (s[i] != kIAC) {
      data(s[i], i + 1);
      ++i;
      continue;
    }
    if (i + 1 >= n) break;
    const std::uint8_t c = s[i + 1];
    if (c == kIAC) {
      data(kIAC, i + 2);
      i += 2;
    } else if (c >= kWILL && c <= kDONT) {
      if (i + 2 >= n) break;
      if (++run > limits.negotiationRun) {
        // The option byte's offset: with a limit of 2, a third three-byte negotiation in a row,
        // starting at offset 6, gives 8 and is not recorded.
        m.malformedAt = i + 2;
        break;
      }
      m.commands.push_back({c, s[i + 2], {}, i + 3, m.data.size()});
      i += 3;
    } else if (c == kSB) {
      if (i + 2 >= n) break;
      TelnetCommand sub{kSB, s[i + 2], {}, 0, 0};
      std::size_t j = i + 3;
      bool done = false;
      while (j < n && !done) {
        // A doubled IAC is one payload byte, so it counts once against the limit; a break there is
        // placed on its second IAC.
        const bool escaped = s[j] == kIAC && j + 1 < n && s[j + 1] == kIAC;
        if (s[j] != kIAC || escaped) {
          if (sub.payload.size() == limits.subnegotiation) {
            m.malformedAt = escaped ? j + 1 : j;
            break;
          }
          sub.payload.push_back(s[j]);
          j += escaped ? 2 : 1;
        } else if (j + 1 >= n) {
          break;
        } else {
          // IAC SE ends it; any other command breaks it off and is itself lost.
          if (s[j + 1] == kSE) {
            sub.end = j + 2;
            sub.dataAt = m.data.size();
            m.commands.push_back(std::move(sub));
            run = 0;
          }
          j += 2;
          done = true;
        }
      }
      if (!done) break;
      i = j;
    } else {
      i += 2;  // NOP, GA, a stray SE: nothing
    }
  }
  // A break for missing bytes leaves i on the unfinished command's IAC, while a stream read to its
  // end has i == n.
  m.cutShort = !m.malformedAt && i < n;
  return m;
}

}  // namespace fuzz
