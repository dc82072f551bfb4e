#include "Certificate.h"

namespace certificate {

// The host says which station printed it, the seq which line of its chain it is; neither is
// unique alone (every user on a host has a record of his own, and lines from before the
// chain have no seq), so the first eight hex digits of the line's hash make it so. The same
// line always gives the same number: a certificate printed again is the same report.
std::string ReportNumber(const Line& load, const std::string& hash) {
  // Appended in place: GCC 12 for Windows at -O3 takes a chain of + for an overlapping copy.
  std::string number;
  for (char c : load.record.host) {
    if (c == '.' || number.size() == 24) break;
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    number.push_back(plain ? c : '-');
  }
  if (number.empty()) number.append("host");
  number.push_back('-');
  if (load.record.seq) {
    const std::string seq = std::to_string(*load.record.seq);
    if (seq.size() < 6) number.append(6 - seq.size(), '0');
    number.append(seq);
  } else {
    number.push_back('L');
    number.append(std::to_string(load.number));
  }
  number.push_back('-');
  number.append(hash, 0, 8);
  return number;
}

}  // namespace certificate
