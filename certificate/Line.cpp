#include <nlohmann/json.hpp>

#include "Certificate.h"

namespace certificate {

Line LineOf(std::size_t number, std::string text, record::Record record) {
  Line line;
  line.number = number;
  line.record = std::move(record);
  // The record's readers took the line already: a line they took is JSON, so a failure
  // here leaves only the seq unknown.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  line.text = std::move(text);
  if (!json.is_object()) return line;
  if (const auto seq = json.find("seq"); seq != json.end() && seq->is_number_integer())
    line.seq = seq->get<std::int64_t>();
  return line;
}

// The host says which station printed it, the seq which line of its chain it is; neither is
// unique alone (every user on a host has a record of his own, and lines from before the
// chain have no seq), so the first eight hex digits of the line's hash make it so. The same
// line always gives the same number: a certificate printed again is the same report.
std::string ReportNumber(const Line& load, const std::string& hash) {
  std::string host;
  for (char c : load.record.host) {
    if (c == '.' || host.size() == 24) break;
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    host += plain ? c : '-';
  }
  if (host.empty()) host = "host";
  std::string place;
  if (load.seq) {
    place = std::to_string(*load.seq);
    if (place.size() < 6) place.insert(0, 6 - place.size(), '0');
  } else {
    place = "L" + std::to_string(load.number);
  }
  return host + "-" + place + "-" + hash.substr(0, 8);
}

}  // namespace certificate
