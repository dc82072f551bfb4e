#include <nlohmann/json.hpp>

#include "Certificate.h"

namespace certificate {

namespace {

std::optional<std::string> TextAt(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

Line LineOf(std::size_t number, std::string text, record::Record record) {
  Line line;
  line.number = number;
  line.record = std::move(record);
  // The record's readers took the line already: a line they took is JSON, so a failure
  // here leaves only the keys below unknown.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  line.text = std::move(text);
  if (!json.is_object()) return line;
  if (const auto seq = json.find("seq"); seq != json.end() && seq->is_number_integer())
    line.seq = seq->get<std::int64_t>();
  line.asset = TextAt(json, "asset");
  if (const auto weight = json.find("weight"); weight != json.end() && weight->is_object()) {
    line.weight =
        Weight{TextAt(*weight, "id").value_or(""), TextAt(*weight, "certificate").value_or(""),
               TextAt(*weight, "mass").value_or(""), TextAt(*weight, "due").value_or("")};
  }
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
