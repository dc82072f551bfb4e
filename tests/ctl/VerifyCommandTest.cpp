// nxr4ctl verify on a record chained by real nxr4ctl runs: its words and exit statuses when
// intact, after changes, with a head noted before, across a crash, and when the record
// cannot be read. Qt's SHA-256 checks the links, a library other than the one that wrote
// them.
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CtlFixture.h"

namespace ctltest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The lower-case hex digest, 64 characters, of exactly the bytes given. Callers pass a line
// without its '\n', so a link covers the line's text and not its ending.
std::string Sha256(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// Gives each test a record of four real lines. lines_ keeps them as written: tests change copies
// and write those to the file, while Head() goes on describing the record before the change.
class Verify : public CtlTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(StartSim({"--detail", "S100", "--calibration-time", "10"}, 2).empty());
    // The order fixes which line is which: 1 check, 2 zero, 3 load, 4 read. The cases that edit a
    // line by its index depend on it.
    for (const Lines& args :
         {Lines{"check"}, Lines{"zero"}, Lines{"load", "+050000"}, Lines{"read"}}) {
      Lines run = args;
      run.insert(run.end(), {"-p", "COM2"});
      ASSERT_EQ(Run(run).status, 0) << args.front();
    }
    lines_ = FileLines();
    // Head(4) and the edits of l[3] index without a check, so they need all four lines. A fatal
    // failure here keeps GoogleTest from running the test body.
    ASSERT_EQ(lines_.size(), 4u);
  }

  // Binary mode and getline take off the '\n' and nothing else, so hashing a returned line hashes
  // the bytes in the file. A last piece without '\n' comes back as a line too.
  Lines FileLines() const {
    std::ifstream in(RecordFile(), std::ios::binary);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Replaces the whole file. Each line gets its '\n' but the tail gets none, so a tail that is not
  // empty stands as an unfinished last line. The stream closes on return, before the next process
  // reads the file.
  void Write(const Lines& lines, const std::string& tail = {}) const {
    std::ofstream out(RecordFile(), std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    out << tail;
  }

  // Lines count from 1: Head(2) is "2:" and the hash of lines_[1]. Zero is not allowed, as it
  // would index before the first line.
  std::string Head(std::size_t number) const {
    return std::to_string(number) + ":" + Sha256(lines_[number - 1]);
  }

  Lines lines_;
};

TEST_F(Verify, IntactRecordOfRealRunsWithItsHead) {
  // Recomputes each link from the text of the line before: for i = 2 the line must say seq 3 and
  // hold the hash of lines_[1]. Only the first line has null for prev.
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const QJsonObject line = QJsonDocument::fromJson(QByteArray::fromStdString(lines_[i])).object();
    EXPECT_EQ(line["seq"].toInteger(), static_cast<qint64>(i + 1));
    if (i == 0)
      EXPECT_TRUE(line["prev"].isNull());
    else
      EXPECT_EQ(line["prev"].toString().toStdString(), Sha256(lines_[i - 1])) << i + 1;
  }

  const Outcome text = Run({"verify"});
  EXPECT_EQ(text.status, 0) << Show(text);
  EXPECT_EQ(text.out, "intact: " + RecordFile().string() +
                          "\n"
                          "lines: 4\n"
                          "chain: begins at line 1\n"
                          "head: " +
                          Head(4) + " (line 4); keep it to check later with --expect-head\n");
  EXPECT_TRUE(text.err.empty()) << text.err;

  const Outcome json = Run({"verify", "--json", "--expect-head", Head(2)});
  EXPECT_EQ(json.status, 0) << Show(json);
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_EQ(o["result"].toString(), "intact");
  EXPECT_EQ(o["file"].toString().toStdString(), RecordFile().string());
  EXPECT_EQ(o["lines"].toInteger(), 4);
  EXPECT_EQ(o["before_chain"].toInteger(), 0);
  EXPECT_EQ(o["chain_begins"].toInteger(), 1);
  EXPECT_EQ(o["head"].toString().toStdString(), Head(4));
  EXPECT_EQ(o["head_line"].toInteger(), 4);
  // A missing key reads as undefined, for which isNull() is false, so this also requires the key
  // to be present.
  EXPECT_TRUE(o["break"].isNull());
  EXPECT_EQ(o["expected_head"]["head"].toString().toStdString(), Head(2));
  EXPECT_EQ(o["expected_head"]["line"].toInteger(), 2);

  const Outcome earlier = Run({"verify", "--expect-head", Head(2)});
  EXPECT_EQ(earlier.status, 0) << Show(earlier);
  EXPECT_NE(earlier.out.find("expected head: " + Head(2) + " is line 2; 2 lines follow it"),
            std::string::npos)
      << earlier.out;
}

TEST_F(Verify, ChangesEndWithOneAndNameTheFirstBreak) {
  const std::string head = Head(4);
  const struct {
    const char* name;
    std::function<void(Lines&)> change;
    Lines args;
    const char* says;
  } cases[] = {
      {"an operator's name put in",
       [](Lines& l) { l[1].insert(l[1].find("\"port\""), "\"operator\":\"Sato\","); },
       {},
       "first break: line 3 (seq 3): its prev"},
      {"a failed calibration removed",
       [](Lines& l) { l.erase(l.begin() + 2); },
       {},
       "first break: line 3 (seq 4): seq 4 where seq 3 belongs: seq 3 is missing"},
      {"two lines swapped",
       [](Lines& l) { std::swap(l[0], l[1]); },
       {},
       "first break: line 1 (seq 2): the chain begins here with seq 2"},
      {"the last line removed, against the head noted",
       [](Lines& l) { l.pop_back(); },
       {"--expect-head", head},
       "first break: line 4 (seq 4): the record ends at line 3 (seq 3), before the head noted"},
      {"the last line changed, against the head noted",
       [](Lines& l) { l[3].replace(l[3].find("S100"), 4, "S999"); },
       {"--expect-head", head},
       "first break: line 4 (seq 4): its hash is"},
  };
  for (const auto& c : cases) {
    // Each case starts from a copy of the intact lines and Write replaces the file, so changes do
    // not add up from case to case.
    Lines lines = lines_;
    c.change(lines);
    Write(lines);
    Lines args = {"verify"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, 1) << c.name << "\n" << Show(o);
    EXPECT_TRUE(o.out.starts_with("broken: " + RecordFile().string() + "\n")) << o.out;
    EXPECT_NE(o.out.find(c.says), std::string::npos) << c.name << "\n" << o.out;
    args.push_back("--json");
    const Outcome json = Run(args);
    EXPECT_EQ(json.status, 1) << c.name;
    const QJsonObject o2 = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(o2["result"].toString(), "broken") << json.out;
    // The same words in both forms.
    const std::string what = o2["break"]["what"].toString().toStdString();
    // An empty string is found in any text, so without this check the comparison below would pass
    // with no words at all.
    EXPECT_FALSE(what.empty()) << json.out;
    EXPECT_NE(o.out.find(what), std::string::npos) << c.name << "\n" << json.out;
  }
}

// A crash during a run: the torn line is told as one, with status 0, and the next run
// chains across it.
TEST_F(Verify, ATornLineIsACrashAndTheNextRunChainsAcrossIt) {
  Write(lines_, R"({"by_id":null,"commands":["?","U)");
  const Outcome torn = Run({"verify"});
  EXPECT_EQ(torn.status, 0) << Show(torn);
  EXPECT_NE(torn.out.find("head: " + Head(4)), std::string::npos) << torn.out;
  EXPECT_NE(torn.out.find("note: line 5 (seq 5): torn by a crash (cut short while it was "
                          "written); the last line: the next line recorded will hold its hash"),
            std::string::npos)
      << torn.out;

  ASSERT_EQ(Run({"check", "-p", "COM2"}).status, 0);
  const Outcome sealed = Run({"verify", "--expect-head", Head(4)});
  EXPECT_EQ(sealed.status, 0) << Show(sealed);
  EXPECT_NE(sealed.out.find("note: line 5 (seq 5): torn by a crash (cut short while it was "
                            "written); the line after it holds its hash, so it is as the crash "
                            "left it"),
            std::string::npos)
      << sealed.out;
  // Read again, because lines_ still holds the first four: those, the torn line and the new check
  // make six. The new head is therefore the hash of now[5].
  const Lines now = FileLines();
  ASSERT_EQ(now.size(), 6u);
  EXPECT_NE(sealed.out.find("head: 6:" + Sha256(now[5])), std::string::npos) << sealed.out;
}

TEST_F(CtlTest, VerifyWithoutAReadableRecordEndsWithFourAndBadUsageWithTwo) {
  const Outcome missing = Run({"verify"});
  EXPECT_EQ(missing.status, 4) << Show(missing);
  EXPECT_TRUE(missing.out.empty()) << missing.out;
  EXPECT_EQ(missing.err, "nxr4ctl: cannot read the record " + RecordFile().string() +
                             ": there is no such file\n");
  // Puts a folder where the record file belongs, so the path exists but cannot be read as a file.
  // This must end with 4 as well, told as "unreadable" in the JSON and in words on stderr.
  fs::create_directories(RecordFile());
  const Outcome folder = Run({"verify", "--json"});
  EXPECT_EQ(folder.status, 4) << Show(folder);
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(folder.out)).object();
  EXPECT_EQ(o["result"].toString(), "unreadable") << folder.out;
  EXPECT_FALSE(o["error"].toString().isEmpty());
  EXPECT_NE(folder.err.find("cannot read the record " + RecordFile().string()), std::string::npos)
      << folder.err;

  // The record's path is still a folder, which gave 4 above. Ending with 2 shows that verify
  // judges its arguments before it reads the record. The head "0:" has a hash of the right length
  // and fails on its line number, as lines count from 1.
  const struct {
    Lines args;
    const char* says;
  } usage[] = {
      {{"verify", "--expect-head", "12"}, "--expect-head: '12' is no head such as 12:"},
      {{"verify", "--expect-head", "0:" + std::string(64, 'a')}, "is no head"},
      {{"verify", "--expect-head"}, "--expect-head needs a value"},
      {{"verify", "-p", "COM2"}, "--port does not go with verify"},
      {{"verify", "--csv"}, "--csv does not go with verify"},
      {{"verify", "extra"}, "unexpected 'extra' after verify"},
      {{"history", "--expect-head", "1:" + std::string(64, 'a')},
       "--expect-head does not go with history"},
  };
  for (const auto& c : usage) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, 2) << c.args.back() << "\n" << Show(o);
    EXPECT_TRUE(o.out.empty()) << o.out;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace ctltest
