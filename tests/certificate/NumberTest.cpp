// The report's number: the station, the line's place in its chain, the start of its hash.
#include <gtest/gtest.h>

#include "Certificate.h"

namespace certificate {
namespace {

TEST(ReportNumber, HostSeqOrLineAndTheHashsStart) {
  const std::string hash = "3f9a1c2e55aa" + std::string(52, '0');
  const struct {
    const char* host;
    std::optional<std::int64_t> seq;
    std::size_t line;
    const char* number;
  } cases[] = {
      {"bench01", 42, 7, "bench01-000042-3f9a1c2e"},
      {"bench01.plant.example", 1234567, 7, "bench01-1234567-3f9a1c2e"},
      {"bench01", std::nullopt, 7, "bench01-L7-3f9a1c2e"},
      {"wür fel_2", 1, 1, "w--r-fel-2-000001-3f9a1c2e"},
      {"", 1, 1, "host-000001-3f9a1c2e"},
      {"abcdefghijklmnopqrstuvwxyz0123", 1, 1, "abcdefghijklmnopqrstuvwx-000001-3f9a1c2e"},
  };
  for (const auto& c : cases) {
    Line line;
    line.number = c.line;
    line.record.seq = c.seq;
    line.record.host = c.host;
    EXPECT_EQ(ReportNumber(line, hash), c.number) << c.host;
  }
}

}  // namespace
}  // namespace certificate
