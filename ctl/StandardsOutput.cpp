#include "StandardsOutput.h"

#include <algorithm>
#include <cstdio>

namespace ctl {

namespace {

// Characters, not bytes, so that UTF-8 does not widen a column by its byte count (a wide
// character still takes two cells on a terminal).
std::size_t Width(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

int Complain(int status, const std::string& message) {
  std::fprintf(stderr, "nxr4ctl: %s\n", message.c_str());
  return status;
}

void WriteColumns(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line.append(widths[i] + 2 - Width(row[i]), ' ');
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

void WriteJsonLines(std::ostream& out, const std::vector<nlohmann::json>& objects) {
  if (objects.empty()) {
    out << "[]\n";
    return;
  }
  for (std::size_t i = 0; i < objects.size(); ++i)
    out << (i == 0 ? "[\n" : ",\n")
        << objects[i].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out << "\n]\n";
}

}  // namespace ctl
