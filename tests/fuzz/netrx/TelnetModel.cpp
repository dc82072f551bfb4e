/*
 * Splits a complete Telnet buffer into data bytes and commands, with no limit on either. The index
 * moves only past finished units, and both lists carry stream offsets, so a caller can tell what
 * had arrived by a given point.
 */
#include "TelnetModel.h"

namespace fuzz {

namespace {
constexpr std::uint8_t kIAC = 255, kSB = 250, kSE = 240, kWILL = 251, kDONT = 254;
}

TelnetMeaning ReadTelnet(const std::vector<std::uint8_t>& s) {
  TelnetMeaning m;
  const std::size_t n = s.size();
  const auto data = [&m](std::uint8_t b, std::size_t end) {
    m.data.push_back(b);
    m.dataEnd.push_back(end);
  };
  std::size_t i = 0;
  while (i < n) {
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
      m.commands.push_back({c, s[i + 2], {}, i + 3, m.data.size()});
      i += 3;
    } else if (c == kSB) {
      if (i + 2 >= n) break;
      TelnetCommand sub{kSB, s[i + 2], {}, 0, 0};
      std::size_t j = i + 3;
      bool done = false;
      while (j < n && !done) {
        if (s[j] != kIAC) {
          sub.payload.push_back(s[j++]);
        } else if (j + 1 >= n) {
          // Whether this IAC is an escape or a terminator depends on the byte after it, so the
          // subnegotiation stays unrecorded.
          break;
        } else if (s[j + 1] == kIAC) {
          sub.payload.push_back(kIAC);
          j += 2;
        } else {
          // IAC SE ends it; any other command breaks it off and is itself lost.
          if (s[j + 1] == kSE) {
            sub.end = j + 2;
            sub.dataAt = m.data.size();
            m.commands.push_back(std::move(sub));
          }
          j += 2;
          done = true;
        }
      }
      // i still points at the opening IAC: the bytes 255 250 44 1 give no command, no data and a
      // true cutShort.
      if (!done) break;
      i = j;
    } else {
      i += 2;  // NOP, GA, a stray SE: nothing
    }
  }
  m.cutShort = i < n;
  return m;
}

}  // namespace fuzz
