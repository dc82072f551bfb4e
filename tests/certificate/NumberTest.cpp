// The report's number and the line's hash.
#include <gtest/gtest.h>

#include "Certificate.h"
#include "LineHash.h"

namespace certificate {
namespace {

TEST(LineHash, IsSha256OfTheBytesInLowercaseHex) {
  const struct {
    std::string line;
    const char* hash;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Two blocks, so that a hash of the first block only would not pass.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string("\0\n", 2), "67ebbd370daa02ba9aadd05d8e091e862d0d8bcadafdf2a22360240a42fe922e"},
  };
  for (const auto& c : cases) EXPECT_EQ(LineHash(c.line), c.hash) << c.line.size();
}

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
    line.seq = c.seq;
    line.record.host = c.host;
    EXPECT_EQ(ReportNumber(line, hash), c.number) << c.host;
  }
}

TEST(LineOf, TakesATopLevelIntegerSeqOnly) {
  const struct {
    const char* text;
    std::optional<std::int64_t> seq;
  } cases[] = {
      {R"({"seq":12,"prev":null})", 12},         {R"({"time":"x"})", std::nullopt},
      {R"({"seq":"12"})", std::nullopt},         {R"({"seq":1.5})", std::nullopt},
      {R"({"weight":{"seq":3}})", std::nullopt}, {"not json", std::nullopt},
  };
  for (const auto& c : cases) {
    const Line line = LineOf(3, c.text, {});
    EXPECT_EQ(line.seq, c.seq) << c.text;
    EXPECT_EQ(line.number, 3u);
    EXPECT_EQ(line.text, c.text);
  }
}

}  // namespace
}  // namespace certificate
