// Each line's own id: random for a new line, stable for one written before ids. The same on
// Linux and under Wine (getrandom there, BCryptGenRandom here).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "LineId.h"
#include "Reader.h"
#include "RecordFile.h"

namespace record {
namespace {

namespace fs = std::filesystem;

TEST(LineId, NewOnesAreVersion4UuidsAndNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::optional<std::string> id = NewLineId();
    // Checked before the id is read, since NewLineId can come back empty.
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(IsLineId(*id)) << *id;
    // In the form 8-4-4-4-12, position 14 is the first digit of the third group and position 19
    // the first of the fourth. The variant's two top bits are 10, which leaves 8, 9, a or b there.
    EXPECT_EQ((*id)[14], '4') << *id;                                          // version
    EXPECT_NE(std::string("89ab").find((*id)[19]), std::string::npos) << *id;  // variant
    EXPECT_TRUE(seen.insert(*id).second) << "repeated: " << *id;
  }
}

TEST(LineId, DerivedOnesAreStableAndTellStationLineAndHashApart) {
  const std::string hash(64, 'a'), other(64, 'b');
  const std::string id = DerivedLineId("bench-1", 3, hash);
  EXPECT_TRUE(IsLineId(id)) << id;
  // A version digit of 8 keeps a derived id apart from a random one, which has 4 in the same
  // place.
  EXPECT_EQ(id[14], '8') << id;
  EXPECT_EQ(id, DerivedLineId("bench-1", 3, hash));
  for (const std::string& changed :
       {DerivedLineId("bench-2", 3, hash), DerivedLineId("bench-1", 4, hash),
        DerivedLineId("bench-1", 3, other),
        // the parts' bounds count: not just their concatenation
        DerivedLineId("bench-13", 1, hash)})
    EXPECT_NE(changed, id);
  // Written one after the other, both pairs read bench-131, so ids made from the bare
  // concatenation would be equal.
  EXPECT_NE(DerivedLineId("bench-1", 31, hash), DerivedLineId("bench-13", 1, hash));
}

TEST(LineId, TheFormIsCheckedExactly) {
  struct Case {
    const char* text;
    bool id;
  } cases[] = {
      {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", false},  // as written: lowercase only
      {"0f8fad5bd9cb469fa16570867728950e", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950e0", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950g", false},
      {"0f8fad5b+d9cb-469f-a165-70867728950e", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLineId(c.text), c.id) << c.text;
}

TEST(LineId, EveryAppendedLineCarriesOneOfItsOwnAndAGivenOneIsKept) {
  // A new id in the name keeps runs at the same time out of each other's folder. The folder is not
  // made here, so the first append has to succeed without it.
  const fs::path folder = fs::temp_directory_path() / ("line-id-" + *NewLineId());
  const fs::path file = folder / "records.jsonl";
  Record r;
  r.time = Now();
  r.program = "nxr4ctl";
  r.operation = Operation::Zero;
  r.ok = true;
  // The same record without an id goes in three times, so the ids found later can differ only if
  // each append makes its own.
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(AppendRecord(file, r).has_value());
  r.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  ASSERT_FALSE(AppendRecord(file, r).has_value());
  const Records records = ReadRecords(file);
  ASSERT_EQ(records.entries.size(), 4u);
  std::set<std::string> ids;
  for (const Entry& e : records.entries) {
    ASSERT_TRUE(e.record.id.has_value()) << e.text;
    EXPECT_TRUE(IsLineId(*e.record.id)) << e.text;
    // Looks in the line's text, so that an id supplied only on reading would not pass for one that
    // was written.
    EXPECT_NE(e.text.find("\"id\":\"" + *e.record.id + "\""), std::string_view::npos) << e.text;
    ids.insert(*e.record.id);
  }
  // Three ids made by the appends and the one given, with none repeated.
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(records.entries.back().record.id, r.id);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace record
