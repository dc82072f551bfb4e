// nxr4ctl.exe verify under Wine on a record that nxr4ctl.exe chained with the system's
// SHA-256 (BCrypt): the links checked here with OpenSSL's, then the same words and statuses
// as on Linux after a change, a tail cut off, a crash, and without a record.
#include <openssl/evp.h>

#include <fstream>
#include <functional>

#include "WineCtl.h"

namespace winctl {
namespace {

namespace fs = std::filesystem;

// Gives the digest as 64 lowercase hex digits, the high half of each byte first: 0xA7 becomes
// "a7". The case matters, since the result is compared as text with the record's prev and with the
// heads that verify prints.
std::string Sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr), 1);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

// Each test starts from a record of three lines that the program itself wrote, one per command.
// The lines are also kept in memory, so that a test can rebuild the file from them after changing
// it.
class WinVerify : public WinCtlTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(StartSim({"--calibration-time", "50"}, 2).empty());
    for (const Lines& args : {Lines{"check"}, Lines{"load", "+015000"}, Lines{"zero"}}) {
      Lines run = args;
      run.insert(run.end(), {"-p", "COM2"});
      const Outcome o = Run(run);
      // A fatal failure in SetUp keeps the test body from running, so the tests can index the
      // three lines without checking again.
      ASSERT_EQ(o.status, 0) << Show(o);
    }
    file_ = RecordFile();
    ASSERT_FALSE(file_.empty());
    // Read as binary and split at the line feed alone, so that each string holds exactly the bytes
    // that are hashed: the whole line without its line feed.
    std::ifstream in(file_, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines_.push_back(line);
    ASSERT_EQ(lines_.size(), 3u);
  }

  // Replaces the whole file. The tail gets no line feed, which is how a line looks when its
  // writing was interrupted.
  void Write(const Lines& lines, const std::string& tail = {}) const {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    out << tail;
  }

  std::string Head(std::size_t number) const {
    return std::to_string(number) + ":" + Sha256(lines_[number - 1]);
  }

  fs::path file_;
  Lines lines_;
};

TEST_F(WinVerify, BCryptsLinksHoldAndVerifySaysSo) {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto line = nlohmann::json::parse(lines_[i]);
    EXPECT_EQ(line["seq"], i + 1);
    if (i == 0)
      EXPECT_TRUE(line["prev"].is_null());
    else
      EXPECT_EQ(line["prev"], Sha256(lines_[i - 1])) << "line " << i + 1;
  }
  const Outcome o = Run({"verify"});
  EXPECT_EQ(o.status, 0) << Show(o);
  // The user's name in the path is not known here, so the text is checked on either side of it.
  EXPECT_TRUE(o.out.starts_with("intact: C:\\users\\")) << o.out;
  EXPECT_NE(o.out.find("\\AppData\\Local\\nxr4cal\\records.jsonl\nlines: 3\n"
                       "chain: begins at line 1\nhead: " +
                       Head(3) + " (line 3)"),
            std::string::npos)
      << o.out;
  const Outcome json = Run({"verify", "--json", "--expect-head", Head(1)});
  EXPECT_EQ(json.status, 0) << Show(json);
  const nlohmann::json object = JsonOf(json.out);
  EXPECT_EQ(object["result"], "intact") << json.out;
  EXPECT_EQ(object["head"], Head(3));
  EXPECT_EQ(object["expected_head"]["line"], 1);
}

TEST_F(WinVerify, ChangesACrashAndNoRecord) {
  const std::string head = Head(3);
  const struct {
    const char* name;
    std::function<void(Lines&)> change;
    std::string tail;
    Lines args;
    int status;
    const char* says;
  } cases[] = {
      {"the load changed",
       [](Lines& l) { l[1].replace(l[1].find("+015000"), 7, "+016000"); },
       "",
       {},
       1,
       "first break: line 3 (seq 3): its prev"},
      {"the tail cut, against the head noted",
       [](Lines& l) { l.pop_back(); },
       "",
       {"--expect-head", head},
       1,
       "the lines after it were cut off"},
      {"a crash tore the last line",
       [](Lines&) {},
       R"({"by_id":null,"comm)",
       {},
       0,
       "note: line 4 (seq 4): torn by a crash"},
  };
  for (const auto& c : cases) {
    // Each case changes a fresh copy, so no change carries over into the next.
    Lines lines = lines_;
    c.change(lines);
    Write(lines, c.tail);
    Lines args = {"verify"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, c.status) << c.name << "\n" << Show(o);
    EXPECT_NE(o.out.find(c.says), std::string::npos) << c.name << "\n" << o.out;
  }
  fs::remove(file_);
  const Outcome missing = Run({"verify"});
  EXPECT_EQ(missing.status, 4) << Show(missing);
  EXPECT_NE(missing.err.find("cannot read the record C:\\users\\"), std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace winctl
