// The record's chain: SHA-256 itself, how an append finds its link from the file's tail,
// and what verify says after each kind of change, across torn lines and lines from before
// the chain. Built into the Linux and the Windows tests alike (libcrypto and BCrypt, two
// JSON libraries), so that both builds chain and check a record the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Chain.h"
#include "Reader.h"
#include "Record.h"
#include "Sha256.h"
#include "Verify.h"

namespace record {
namespace {

using Lines = std::vector<std::string>;

// The published test vectors (FIPS 180-2 and its examples), and UTF-8 text as the record
// holds it, hashed by Python's hashlib.
TEST(Sha256, KnownVectorsOnEitherSystem) {
  const struct {
    const char* name;
    // A std::string and not a char pointer, because one input holds a NUL: built with its length
    // of 3 it keeps all three bytes, where a pointer would end after the a.
    std::string bytes;
    const char* hex;
  } cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"UTF-8", "校正記録", "e6ea4835f8c8becb655d499b0bfc524ba58169b3139617d814266d574e33f978"},
      {"a NUL inside", std::string("a\0b", 3),
       "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
  };
  // One hasher serves all the cases in turn, so a digest that depended on bytes left over from the
  // case before would show here.
  Sha256 hasher;
  for (const auto& c : cases) {
    EXPECT_EQ(LineHash(c.bytes), c.hex) << c.name;
    EXPECT_EQ(HexOf(hasher.Of(c.bytes)), c.hex) << c.name << ", one hasher for all";
  }
}

// Gives the same record for the same i, without id, seq or prev. The remainders of i pick the
// variants: Sample(3) is a failed Load by nxr4ctl that took 43 ms, Sample(4) a successful Zero by
// nxr4cal. The message names i, so a test can tell which sample a line came from.
Record Sample(int i) {
  Record r;
  r.time = *ParseUtc("2025-05-01T09:30:00.123Z") + std::chrono::minutes(i);
  r.program = i % 2 == 0 ? "nxr4cal" : "nxr4ctl";
  r.version = "0.5.0";
  r.user = "田中";
  r.host = "bench-3";
  r.operation = i % 3 == 0 ? Operation::Load : Operation::Zero;
  r.ok = i % 4 != 3;
  r.message = "line " + std::to_string(i);
  r.port = "COM5";
  r.device = "/dev/ttyUSB0";
  r.speed = 115200;
  r.identifier = "NXR4";
  r.detail = "S100";
  r.commands = {"SON", "CZ"};
  r.durationMs = 40 + i;
  // Only a Load carries these two, so chained samples differ in which fields they have set, not
  // just in their values.
  if (r.operation == Operation::Load) {
    r.load = "+050000";
    r.fullScale = "050000";
  }
  return r;
}

// The returned function holds a reference to content, not a copy, so the string must outlive it. A
// read that would pass the end gives false and leaves out untouched, which stands in for a file
// that can't be read.
ReadAt ReaderOf(const std::string& content) {
  return [&content](std::uint64_t at, std::size_t n, char* out) {
    if (at + n > content.size()) return false;
    std::memcpy(out, content.data() + at, n);
    return true;
  };
}

// Appends as AppendRecord does, to text in place of a file.
void Append(std::string& content, Record r) {
  // The link has to be taken before anything is added, since it is worked out from the content's
  // present size and tail. If there is none, ASSERT_TRUE returns here and content stays as it was.
  const auto next = NextLinkOf(content.size(), ReaderOf(content));
  ASSERT_TRUE(next.has_value());
  r.seq = next->seq;
  r.prev = next->prev;
  // Without this line end the new record would run on from the torn text and both would be lost as
  // one line. The hash in prev covers the torn text without the line end.
  if (next->torn) content += '\n';
  content += RecordLine(r);
}

std::string Chained(int count, int first = 0, std::string content = {}) {
  for (int i = first; i < first + count; ++i) Append(content, Sample(i));
  return content;
}

// Cuts at line ends and leaves them out, as LineHash needs its input. A last piece without a line
// end still counts as a line, and a final line end adds no empty one: "a\nb" and "a\nb\n" both
// give two lines.
Lines Split(const std::string& content) {
  Lines lines;
  std::size_t at = 0;
  while (at < content.size()) {
    std::size_t end = content.find('\n', at);
    if (end == std::string::npos) end = content.size();
    lines.push_back(content.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Ends each line, the last one too, so joining what Split took from a text with a torn end gives
// that torn line its line end.
std::string Join(const Lines& lines) {
  std::string content;
  for (const std::string& line : lines) content += line + '\n';
  return content;
}

nlohmann::json Parsed(const std::string& line) {
  return nlohmann::json::parse(line);
}

TEST(NextLink, FromTheTailOfWhatIsThere) {
  // Samples have no seq of their own, so RecordLine alone writes them as lines from before the
  // chain; only Append adds the link.
  const std::string legacy = RecordLine(Sample(0)) + RecordLine(Sample(1));
  const std::string chain = Chained(3);
  const std::string lastLine = Split(chain).back();
  // The chain ends at seq 3 and this line carries none, but it still takes a place in the count:
  // the next append gets 5, not 4, and its prev is the hash of this line.
  const std::string older = chain + RecordLine(Sample(7));  // a version from before
  const std::string torn = chain + R"({"by_id":null,"comm)";
  const std::string tornEnded = chain + R"({"by_id":null,"comm)" + "\n";
  // A line longer than the first block an append reads, and one that passes the limit.
  Record big = Sample(4);
  // Each command takes 14 bytes in the list with its quotes and comma, so 2000 of them make a line
  // of about 28000 bytes. Its start, and with it the whole text to hash, lies far back from the
  // end of the file.
  big.commands.assign(2000, "CFGA2050000");
  std::string longChain = Chained(2);
  Append(longChain, big);
  // The two chained lines end up more than kTailLimit bytes before the end, behind lines without
  // seq. An append looks no further back than that, so it starts over at seq 1 with no prev.
  std::string pastLimit = Chained(2);
  while (pastLimit.size() < kTailLimit + 4096) pastLimit += RecordLine(Sample(9));
  const struct {
    const char* name;
    std::string content;
    std::int64_t seq;
    std::optional<std::string> prev;
    bool torn;
  } cases[] = {
      {"an empty file begins the chain", "", 1, std::nullopt, false},
      {"after lines from before, the chain begins", legacy, 1, std::nullopt, false},
      {"after a chained line, the next", chain, 4, LineHash(lastLine), false},
      {"a line without seq after the chain is a link", older, 5, LineHash(Split(older).back()),
       false},
      {"a torn line is a link too, as it was left", torn, 5, LineHash(R"({"by_id":null,"comm)"),
       true},
      {"a torn line that has its line end", tornEnded, 5, LineHash(R"({"by_id":null,"comm)"),
       false},
      {"a line longer than the first block", longChain, 4, LineHash(Split(longChain).back()),
       false},
      {"no seq within the limit: the chain begins again", pastLimit, 1, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto next = NextLinkOf(c.content.size(), ReaderOf(c.content));
    // Stops at the first case without a link, since the checks below read through next.
    ASSERT_TRUE(next.has_value()) << c.name;
    EXPECT_EQ(next->seq, c.seq) << c.name;
    EXPECT_EQ(next->prev, c.prev) << c.name;
    EXPECT_EQ(next->torn, c.torn) << c.name;
  }
  // The size given is 10 bytes more than the reader can deliver. The failed read has to come back
  // as no link at all; taken for an empty file, it would start a second chain at seq 1.
  const std::string content = Chained(2);
  EXPECT_FALSE(NextLinkOf(content.size() + 10, ReaderOf(content)).has_value())
      << "a read that fails is no link";
}

TEST(NextLink, EachLineHoldsTheHashOfTheOneBefore) {
  const Lines lines = Split(Chained(5));
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The seq counts from 1 while i counts from 0, so lines[1] holds seq 2 and the hash of
    // lines[0].
    const nlohmann::json line = Parsed(lines[i]);
    EXPECT_EQ(line["seq"], i + 1);
    if (i == 0)
      EXPECT_TRUE(line["prev"].is_null());
    else
      EXPECT_EQ(line["prev"], LineHash(lines[i - 1])) << "line " << i + 1;
  }
  // The keys stay sorted with the two new ones among them.
  std::string previous;
  const nlohmann::json second = Parsed(lines[1]);
  for (const auto& [key, value] : second.items()) {
    EXPECT_LT(previous, key);
    previous = key;
  }
  // Positions in the raw line are compared, because nlohmann::json keeps the keys of an object
  // sorted whatever order it read them in.
  EXPECT_LT(lines[1].find("\"port\""), lines[1].find("\"prev\""));
  EXPECT_LT(lines[1].find("\"result\""), lines[1].find("\"seq\""));
}

// What every reader takes from a chained line: the record as before, its link, its hash.
TEST(NextLink, ReadersTakeChainedAndOlderLinesAlike) {
  const std::string content = RecordLine(Sample(0)) + Chained(2, 1);
  const Records records = ParseRecords(content);
  ASSERT_EQ(records.entries.size(), 3u);
  EXPECT_TRUE(records.skipped.empty());
  EXPECT_FALSE(records.entries[0].record.seq.has_value());
  EXPECT_EQ(records.entries[1].record.seq, 1);
  EXPECT_FALSE(records.entries[1].record.prev.has_value());
  EXPECT_EQ(records.entries[2].record.seq, 2);
  // HashOf works from an entry as it was read, and must give the same value the writer put into
  // the next line's prev.
  EXPECT_EQ(records.entries[2].record.prev, HashOf(records.entries[1]));
  EXPECT_EQ(records.entries[2].record.message, "line 2");
  EXPECT_EQ(HashOf(records.entries[2]), LineHash(Split(content)[2]));
}

// Where a verdict must find the break. The line counts from 1 over the whole text, lines before
// the chain included; seq is empty where the line has none that can be read.
struct Broken {
  std::size_t line;
  std::optional<std::int64_t> seq;
  const char* says;  // part of what is wrong there
};

std::string Show(const Verdict& v) {
  if (!v.broken) return "intact";
  return "line " + std::to_string(v.broken->line) + " seq " +
         (v.broken->seq ? std::to_string(*v.broken->seq) : "-") + ": " + v.broken->what;
}

void ExpectBroken(const Verdict& v, const Broken& b, const std::string& name) {
  // Returns from this helper when nothing is broken, since the checks below read through v.broken.
  // The calling test goes on with its next case.
  ASSERT_TRUE(v.broken.has_value()) << name;
  EXPECT_EQ(v.broken->line, b.line) << name << ": " << Show(v);
  EXPECT_EQ(v.broken->seq, b.seq) << name << ": " << Show(v);
  EXPECT_NE(v.broken->what.find(b.says), std::string::npos) << name << ": " << Show(v);
}

// Two lines from before the chain, then seq 1 to 6 on lines 3 to 8.
class Tampered : public testing::Test {
 protected:
  Tampered() : lines_(Split(RecordLine(Sample(20)) + RecordLine(Sample(21)) + Chained(6))) {}
  std::string Line(std::size_t number) const { return lines_[number - 1]; }
  Head HeadOf(std::size_t number) const {
    return Head{Parsed(Line(number))["seq"].get<std::int64_t>(), LineHash(Line(number))};
  }
  const Lines lines_;
};

TEST_F(Tampered, IntactAsWrittenWithItsHead) {
  const Verdict v = VerifyContent(Join(lines_), HeadOf(5));
  EXPECT_TRUE(v.Intact()) << Show(v);
  EXPECT_EQ(v.lines, 8u);
  EXPECT_EQ(v.beforeChain, 2u);
  EXPECT_EQ(v.begins, 3u);
  ASSERT_TRUE(v.head.has_value());
  EXPECT_EQ(*v.head, HeadOf(8));
  EXPECT_EQ(v.head->Text(), "6:" + LineHash(Line(8)));
  EXPECT_EQ(v.headLine, 8u);
  EXPECT_EQ(v.expectedAt, 5u);
  EXPECT_TRUE(v.unlinked.empty());
}

// A byte of each field's value changed: in a middle line the next line's prev shows it (its
// own seq or prev at the line itself); in the last line only a head noted before does.
TEST_F(Tampered, AByteChangedInEachField) {
  for (const std::size_t changed : {std::size_t{5}, std::size_t{8}}) {
    const std::string original = Line(changed);
    const nlohmann::json fields = Parsed(original);
    for (const auto& [key, value] : fields.items()) {
      // The quotes and the colon belong to the search, so that a key's name inside a value isn't
      // taken for the key. They are also the 3 added to the key's length to reach the value.
      const std::size_t at = original.find("\"" + key + "\":");
      ASSERT_NE(at, std::string::npos) << key;
      // Within the value: its first letter or digit, else the first byte of its text.
      const std::size_t begin = at + key.size() + 3;
      // The value ends at the next comma with a quote behind it, or at the closing brace for the
      // last key. A list is cut after its first element, which still leaves a letter to change.
      const std::size_t end = std::min(original.find(",\"", begin), original.size() - 1);
      std::size_t byte = original.find_first_of(
          "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", begin);
      // A value with no ASCII letter or digit, such as the user 田中, gives a position in a later
      // field or npos; both are past end. The byte after the opening quote is then taken instead.
      if (byte >= end) byte = begin + 1;
      ASSERT_LT(byte, end) << key;
      Lines lines = lines_;
      char& c = lines[changed - 1][byte];
      c = c == '9' ? '0' : c == 'z' ? 'a' : c == 'Z' ? 'A' : static_cast<char>(c + 1);
      const std::string name = "line " + std::to_string(changed) + ", " + key + ": " +
                               original.substr(byte - 2, 6) + " to " +
                               lines[changed - 1].substr(byte - 2, 6);
      const std::int64_t seq = static_cast<std::int64_t>(changed) - 2;
      if (key == "seq") {
        ExpectBroken(VerifyContent(Join(lines)), {changed, seq + 1, "belongs"}, name);
      } else if (key == "prev") {
        ExpectBroken(VerifyContent(Join(lines)), {changed, seq, "its prev"}, name);
      } else if (changed == 5) {
        ExpectBroken(VerifyContent(Join(lines)), {6, 4, "line 5 was changed"}, name);
      } else {
        EXPECT_TRUE(VerifyContent(Join(lines)).Intact()) << name << ": only a head tells";
        ExpectBroken(VerifyContent(Join(lines), HeadOf(8)), {8, 6, "not that of the head noted"},
                     name);
      }
    }
  }
}

TEST_F(Tampered, LinesRemovedMovedInsertedOrCopied) {
  Record forged = Sample(30);
  forged.seq = 3;  // seq and prev as a careful forger would give them
  forged.prev = LineHash(Line(4));
  std::string forgedLine = RecordLine(forged);
  // RecordLine ends its text with a line end and Join adds one, so it is taken off here; left in,
  // an empty line would follow.
  forgedLine.pop_back();
  std::string plainLine = RecordLine(Sample(31));
  plainLine.pop_back();
  const struct {
    const char* name;
    std::function<void(Lines&)> change;
    Broken broken;
  } cases[] = {
      {"the chain's first line removed",
       [](Lines& l) { l.erase(l.begin() + 2); },
       {3, 2, "seq 1 is missing; the chain's first line was removed"}},
      {"its first two removed",
       [](Lines& l) { l.erase(l.begin() + 2, l.begin() + 4); },
       {3, 3, "seq 1 to 2 are missing"}},
      {"a line in the middle removed",
       [](Lines& l) { l.erase(l.begin() + 4); },
       {5, 4, "seq 3 is missing; lines were removed"}},
      {"two lines swapped",
       [](Lines& l) { std::swap(l[4], l[5]); },
       {5, 4, "seq 3 is at line 6; lines were moved"}},
      {"a line moved to the end",
       [](Lines& l) { l.push_back(l[3]), l.erase(l.begin() + 3); },
       {4, 3, "seq 2 is at line 8; lines were moved"}},
      {"a line copied",
       [](Lines& l) { l.insert(l.begin() + 5, l[4]); },
       {6, 3, "a copy of line 5"}},
      {"a record inserted without seq",
       [&](Lines& l) { l.insert(l.begin() + 4, plainLine); },
       {6, 3, "a line before it was inserted"}},
      {"a record inserted with a fitting seq and prev",
       [&](Lines& l) { l.insert(l.begin() + 4, forgedLine); },
       {6, 3, "line 5 has seq 3 already"}},
      {"a line removed before the chain and one in it",
       [](Lines& l) { l.erase(l.begin() + 5), l.erase(l.begin()); },
       {5, 5, "seq 4 is missing; lines were removed"}},
  };
  for (const auto& c : cases) {
    Lines lines = lines_;
    c.change(lines);
    ExpectBroken(VerifyContent(Join(lines)), c.broken, c.name);
  }
}

// Nothing in the file can show a cut-off end; a head noted before does.
TEST_F(Tampered, TheTailCutShowsOnlyAgainstAHeadNoted) {
  const struct {
    const char* name;
    std::size_t kept;
    Broken broken;
  } cases[] = {
      {"the last line", 7, {8, 6, "the record ends at line 7 (seq 5), before the head noted"}},
      {"three lines", 5, {6, 4, "the lines after it were cut off"}},
      {"the whole chain", 2, {3, 6, "no line carries a seq"}},
  };
  for (const auto& c : cases) {
    const Lines lines(lines_.begin(), lines_.begin() + static_cast<long>(c.kept));
    const Verdict alone = VerifyContent(Join(lines));
    // The remaining lines still link to each other, so without a head the shortened record passes.
    EXPECT_TRUE(alone.Intact()) << c.name << ": " << Show(alone);
    ExpectBroken(VerifyContent(Join(lines), HeadOf(8)), c.broken, c.name);
  }
  const Verdict grown = VerifyContent(Join(lines_) + RecordLine(Sample(40)), HeadOf(6));
  EXPECT_TRUE(grown.Intact()) << "a line from before the chain after it is only noted";
  EXPECT_EQ(grown.expectedAt, 6u);
}

TEST_F(Tampered, LinkFieldsThemselves) {
  auto with = [this](const char* from, const char* to) {
    Lines lines = lines_;
    std::string& line = lines[5];
    line.replace(line.find(from), std::strlen(from), to);
    return Join(lines);
  };
  const std::string prev = "\"prev\":\"" + LineHash(Line(5)) + "\"";
  const struct {
    const char* name;
    std::string content;
    // A seq that can't be used leaves the break without a seq; with only prev damaged, the break
    // still names seq 4.
    Broken broken;
  } cases[] = {
      {"seq as text", with("\"seq\":4", "\"seq\":\"4\""), {6, std::nullopt, "not a whole number"}},
      {"seq zero", with("\"seq\":4", "\"seq\":0"), {6, std::nullopt, "not a whole number"}},
      {"a real seq", with("\"seq\":4", "\"seq\":4.0"), {6, std::nullopt, "not a whole number"}},
      {"prev null", with(prev.c_str(), "\"prev\":null"), {6, 4, "only the chain's first line"}},
      {"prev gone", with(("," + prev).c_str(), ""), {6, 4, "no prev"}},
      {"prev a number", with(prev.c_str(), "\"prev\":7"), {6, 4, "neither a hash nor null"}},
      {"prev in capitals",
       with(prev.c_str(), ("\"prev\":\"" +
                           [&] {
                             std::string upper = LineHash(Line(5));
                             // The same hash in capitals is refused in a record line, because prev
                             // is compared as written. ParseHead is more lenient with a head typed
                             // by hand.
                             for (char& ch : upper) ch = std::toupper(ch);
                             return upper;
                           }() +
                           "\"")
                              .c_str()),
       {6, 4, "is not the hash of line 5"}},
      {"a control byte in a long prev is shown escaped",
       with(prev.c_str(), ("\"prev\":\"\\u001b[2J" + std::string(200, 'x') + "\"").c_str()),
       {6, 4, "\"\\x1B[2Jxxx"}},
  };
  for (const auto& c : cases) ExpectBroken(VerifyContent(c.content), c.broken, c.name);
  Lines first = lines_;
  first[2].replace(first[2].find("\"prev\":null"), 11, prev);
  ExpectBroken(VerifyContent(Join(first)), {3, 1, "the chain's first line holds a null prev"},
               "the first line with a prev");
}

// A crash tears only the line being written, the last; the next append holds its hash, so
// the torn line stays as the crash left it. Changed afterwards, or put into the middle, it
// breaks the chain like any other change.
TEST(Verify, ATornLineIsACrashNotTampering) {
  const std::string torn = R"({"by_id":null,"commands":["SON","C)";
  const std::string afterCrash = Chained(3) + torn;
  const std::string sealed = Chained(2, 3, afterCrash);
  {
    const Verdict v = VerifyContent(afterCrash);
    EXPECT_TRUE(v.Intact()) << Show(v);
    ASSERT_EQ(v.unlinked.size(), 1u);
    EXPECT_EQ(v.unlinked[0].kind, Unlinked::Torn);
    EXPECT_EQ(v.unlinked[0].line, 4u);
    EXPECT_FALSE(v.unlinked[0].held) << "nothing holds the last line yet";
    EXPECT_EQ(v.head->seq, 3) << "the head is the last whole line";
    EXPECT_EQ(v.lines, 4u);
  }
  {
    const Verdict v = VerifyContent(sealed);
    EXPECT_TRUE(v.Intact()) << Show(v);
    ASSERT_EQ(v.unlinked.size(), 1u);
    EXPECT_EQ(v.unlinked[0].kind, Unlinked::Torn);
    EXPECT_EQ(v.unlinked[0].seq, 4);
    EXPECT_TRUE(v.unlinked[0].held);
    EXPECT_EQ(v.head->seq, 6) << "the torn line keeps its place in the count";
    EXPECT_EQ(Split(sealed)[3], torn) << "the torn line got its line end, nothing else";
  }
  Lines changed = Split(sealed);
  changed[3].pop_back();
  ExpectBroken(VerifyContent(Join(changed)), {5, 5, "line 4 was changed (it is cut short"},
               "the torn line cut further");
  Lines inserted = Split(Chained(5));
  inserted.insert(inserted.begin() + 2, torn);
  ExpectBroken(VerifyContent(Join(inserted)), {4, 3, "a line before it was inserted"},
               "a torn line put in the middle");
  Lines cut = Split(Chained(5));
  cut[2].resize(cut[2].size() / 2);  // a whole line cut short in place
  ExpectBroken(VerifyContent(Join(cut)), {4, 4, "line 3 was changed (it is cut short"},
               "a whole line cut short");
}

TEST(Verify, LinesFromBeforeTheChainAndWithinIt) {
  const std::string legacy = RecordLine(Sample(0)) + RecordLine(Sample(1));
  {
    const Verdict v = VerifyContent(legacy);
    EXPECT_TRUE(v.Intact());
    EXPECT_EQ(v.lines, 2u);
    EXPECT_EQ(v.beforeChain, 2u);
    EXPECT_FALSE(v.begins.has_value());
    EXPECT_FALSE(v.head.has_value());
  }
  {
    // Lines before the chain are not held by it: a change there is not seen.
    Lines lines = Split(legacy + Chained(2, 2));
    // Both names take 6 bytes in UTF-8, so the line changes in content but not in length.
    lines[0].replace(lines[0].find("田中"), 6, "佐藤");
    const Verdict v = VerifyContent(Join(lines));
    EXPECT_TRUE(v.Intact()) << Show(v);
    EXPECT_EQ(v.begins, 3u);
  }
  {
    // An older version appends between chained lines; each new line holds the one before.
    std::string content = Chained(2) + RecordLine(Sample(5)) + "hello\n";
    content = Chained(1, 6, content);
    const Verdict v = VerifyContent(content);
    EXPECT_TRUE(v.Intact()) << Show(v);
    ASSERT_EQ(v.unlinked.size(), 2u);
    EXPECT_EQ(v.unlinked[0].kind, Unlinked::Older);
    EXPECT_EQ(v.unlinked[0].seq, 3);
    EXPECT_FALSE(v.unlinked[0].held) << "held by a line without seq only";
    EXPECT_EQ(v.unlinked[1].kind, Unlinked::Foreign);
    EXPECT_TRUE(v.unlinked[1].held);
    EXPECT_EQ(v.head->seq, 5);
    Lines lines = Split(content);
    lines[3] = "goodbye";
    ExpectBroken(VerifyContent(Join(lines)), {5, 5, "line 4 was changed"}, "the foreign line");
  }
  const Verdict empty = VerifyContent("");
  EXPECT_TRUE(empty.Intact());
  EXPECT_EQ(empty.lines, 0u);
  ExpectBroken(VerifyContent("", Head{1, std::string(64, 'a')}), {1, 1, "no line carries a seq"},
               "an empty record against a head");
}

TEST(Verify, HeadsAsTyped) {
  const std::string hash = LineHash("x");
  std::string upper = hash;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  const struct {
    std::string text;
    // Empty where the text must be refused. Capitals are accepted and turned to lowercase so that
    // the head compares equal to a computed hash; a number beyond 64 bits is refused, not wrapped
    // round.
    std::optional<Head> head;
  } cases[] = {
      {"12:" + hash, Head{12, hash}},
      {"1:" + upper, Head{1, hash}},
      {"0:" + hash, std::nullopt},
      {"-1:" + hash, std::nullopt},
      {"12" + hash, std::nullopt},
      {":" + hash, std::nullopt},
      {"12:" + hash.substr(1), std::nullopt},
      {"12:" + hash + "0", std::nullopt},
      {"12:" + hash.substr(1) + "g", std::nullopt},
      {"1 2:" + hash, std::nullopt},
      {"99999999999999999999:" + hash, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHead(c.text), c.head) << c.text;
}

}  // namespace
}  // namespace record
