// The station's standards on Windows: the register in %APPDATA%, a load refused for an
// out-of-date weight after the connection check only, and due over the record in
// %LOCALAPPDATA%. Dates relative to the test's own today.
#include <chrono>
#include <ctime>
#include <fstream>

#include "Day.h"
#include "WineCtl.h"

namespace winctl {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using testsupport::Day;

// Parsing runs with exceptions off, so malformed output becomes a discarded value: it fails the
// array check with the whole outcome shown, and the test goes on instead of being ended by a
// throw.
Json Array(const Outcome& o) {
  Json doc = Json::parse(o.out, nullptr, false);
  EXPECT_TRUE(doc.is_array()) << Show(o);
  return doc;
}

TEST_F(WinCtlTest, RegisterInAppDataAndAnOutOfDateWeightRefusedAfterTheCheck) {
  ASSERT_FALSE(StartSim({"--calibration-time", "50"}, 2).empty());
  const Outcome added = Run({"reference", "add", "W20", "--certificate", "JCSS 0123-45", "--mass",
                             "20kg", "--due", Day(30)});
  ASSERT_EQ(added.status, 0) << Show(added);
  ASSERT_EQ(Run({"reference", "add", "W1", "--certificate", "証明書 1", "--mass", "1 kg", "--due",
                 Day(-1)})
                .status,
            0);
  // This add is refused with 2 and must leave the register as it was: the list below still holds
  // two entries, and W1 still has its 1 kg and its first certificate.
  EXPECT_EQ(Run({"reference", "add", "W1", "--certificate", "x", "--mass", "1 lb", "--due", Day(1)})
                .status,
            2);
  // The test does not know the Windows user's name, so it looks in every directory under users;
  // one that holds the file is enough.
  bool inAppData = false;
  for (const auto& user : fs::directory_iterator(DriveC() / "users"))
    inAppData = inAppData ||
                fs::exists(user.path() / "AppData" / "Roaming" / "nxr4cal" / "references.json");
  EXPECT_TRUE(inAppData);

  const Json listed = Array(Run({"reference", "list", "--json"}));
  ASSERT_EQ(listed.size(), 2u);
  // W1 comes first although W20 was added before it, so the list does not follow the order of
  // adding. Its due day is yesterday, hence in_date false. The mass typed as "20kg" comes back
  // with a space, as "20 kg".
  EXPECT_EQ(listed[0], Json({{"id", "W1"},
                             {"certificate", "証明書 1"},
                             {"mass", "1 kg"},
                             {"due", Day(-1)},
                             {"in_date", false}}));
  EXPECT_EQ(listed[1]["mass"], "20 kg");

  // The refusal comes after the three check queries and before any load command. The trace has to
  // be compared here, because the accepted load that follows goes to the same simulator and adds
  // to the same file.
  const Outcome refused = Run({"load", "+015000", "-p", "COM2", "--reference", "W1"});
  EXPECT_EQ(refused.status, 2) << Show(refused);
  EXPECT_NE(refused.err.find("was due for calibration on " + Day(-1)), std::string::npos)
      << refused.err;
  EXPECT_EQ(ToolLines(SimTrace(2)), (Lines{"?", "U?", "V?"}));
  const Outcome used =
      Run({"load", "+015000", "-p", "COM2", "--reference", "W20", "--asset", "資産-7"});
  ASSERT_EQ(used.status, 0) << Show(used);
  const auto records = Records();
  // The refused load leaves a record too, with the weight it was refused for and the result
  // "error". The reference commands leave none, so the two loads account for both lines.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["weight"]["due"], Day(-1));
  EXPECT_EQ(records[0]["result"], "error");
  EXPECT_EQ(
      records[1]["weight"],
      Json({{"id", "W20"}, {"certificate", "JCSS 0123-45"}, {"mass", "20 kg"}, {"due", Day(30)}}));
  EXPECT_EQ(records[1]["asset"], "資産-7");

  EXPECT_EQ(Run({"reference", "remove", "W1"}).status, 0);
  EXPECT_EQ(Array(Run({"reference", "list", "--json"})).size(), 1u);
}

TEST_F(WinCtlTest, DueOverTheRecordWithPerUnitIntervals) {
  ASSERT_FALSE(StartSim({"--detail", "S100", "--calibration-time", "50"}, 2).empty());
  // Both loads go to the one simulator. The first is recorded under its asset name and the second
  // without one, so due lists them as two units: QA-7 and NXR4/S100.
  ASSERT_EQ(Run({"load", "+015000", "-p", "COM2", "--asset", "QA-7"}).status, 0);
  ASSERT_EQ(Run({"load", "+015000", "-p", "COM2"}).status, 0);
  ASSERT_FALSE(RecordFile().empty());
  {
    // A unit calibrated 400 days ago, as an older run left it.
    const auto then = std::chrono::system_clock::now() - std::chrono::days{400};
    // The time is broken down as UTC because the text ends in Z. The format gives 24 characters
    // and a terminating null, which fit the 32 of the buffer.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(then);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
    // The stream is a temporary, closed at the end of this statement, so the line is on disk
    // before due runs. It carries neither seq nor prev, and due counts it all the same.
    std::ofstream(RecordFile(), std::ios::app) << Json({{"time", time},
                                                        {"program", "nxr4cal"},
                                                        {"operation", "load"},
                                                        {"result", "ok"},
                                                        {"identifier", "NXR4"},
                                                        {"detail", "OLD1"}})
                                                      .dump()
                                               << "\n";
  }
  // The 30 days apply to QA-7 alone; S100 and OLD1 keep the 365 that the days_left below show.
  ASSERT_EQ(Run({"setting", "interval_days", "30", "--for", "QA-7"}).status, 0);
  const Json units = Array(Run({"due", "--json"}));
  ASSERT_EQ(units.size(), 3u);
  // The units come with the fewest days left first: OLD1 has 365 - 400 = -35, QA-7 has 30 and
  // S100, loaded today, has 365.
  EXPECT_EQ(units[0]["unit"], "NXR4/OLD1");
  EXPECT_EQ(units[0]["days_left"], -35);
  EXPECT_EQ(units[0]["overdue"], true);
  EXPECT_EQ(units[1]["unit"], "QA-7");
  EXPECT_EQ(units[1]["due"], Day(30));
  EXPECT_EQ(units[2]["unit"], "NXR4/S100");
  EXPECT_EQ(units[2]["days_left"], 365);
  // The limit is inclusive and takes in what is overdue: -35 and 30 are within 30, 365 is not.
  EXPECT_EQ(Array(Run({"due", "--within", "30", "--json"})).size(), 2u);
  const Outcome table = Run({"due"});
  EXPECT_NE(table.out.find("OVERDUE"), std::string::npos) << table.out;
}

}  // namespace
}  // namespace winctl
