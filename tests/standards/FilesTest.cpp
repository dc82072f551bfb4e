// references.json and settings.json: read back as saved, refused in words naming the file
// when they hold what they should not, and saved without losing what else they hold.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "References.h"
#include "SimProcess.h"
#include "Station.h"

namespace standards {
namespace {

namespace fs = std::filesystem;

// Returns the text exactly as stored, so a test can prove that a refused change left the file
// untouched.
std::string Content(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both files lie in an nxr4cal folder that does not exist until Write or the code under test makes
// it, so each test begins without any.
class StationFiles : public testing::Test {
 protected:
  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the next call reads it. Earlier content is replaced.
    std::ofstream(file) << text;
  }
  // Must stay above the two paths: members are initialised in the order of declaration, and both
  // paths are built from it.
  simtest::ScratchConfig scratch_{"standards"};
  const fs::path references_ = scratch_.Path() / "nxr4cal" / "references.json";
  const fs::path settings_ = scratch_.Path() / "nxr4cal" / "settings.json";
};

// A missing file is a normal first start, not an error: the register is empty, the interval is 365
// days and the laboratory has no name.
TEST_F(StationFiles, NoFilesMeanAnEmptyRegisterAndTheDefaults) {
  EXPECT_TRUE(ReadReferences(references_).empty());
  const Station s = ReadStation(settings_);
  EXPECT_EQ(s.intervalDays, 365);
  EXPECT_FALSE(s.laboratoryName);
  EXPECT_TRUE(s.unitIntervalDays.empty());
}

TEST_F(StationFiles, RegisterReadsBackAsSavedByIdInItsMissingFolder) {
  const std::vector<Weight> saved{{"W5", "証明書 5", "500 g", "2026-01-31"},
                                  {"W20", "JCSS \"0123\"", "20 kg", "2027-03-31"}};
  SaveReferences(references_, saved);
  const std::vector<Weight> back = ReadReferences(references_);
  ASSERT_EQ(back.size(), 2u);
  // Ids are compared as text, so "W20" comes before "W5" because '2' sorts before '5'. The weights
  // were saved the other way round.
  EXPECT_EQ(back[0], saved[1]);  // sorted by id
  EXPECT_EQ(back[1], saved[0]);
  EXPECT_EQ(FindWeight(back, "W5")->certificate, "証明書 5");
  // The lookup respects case, and an unknown id gives a null pointer.
  EXPECT_EQ(FindWeight(back, "w5"), nullptr);
}

// Each case breaks the register in one way and must be refused with a FileError that names the
// file and the reason. Weights are counted from 1 in the messages. The date 2026-02-30 has the
// right form but is no calendar day, and "1kg" fails only for its missing space, as "1 kg" passes
// in other rows.
TEST_F(StationFiles, RegisterThatIsNotOursIsRefusedNamingFileAndEntry) {
  const struct {
    const char* name;
    const char* text;
    const char* why;
  } cases[] = {
      {"not JSON", "{\"weights\": [", "not valid JSON"},
      {"text after", "{\"weights\": []} x", "not valid JSON"},
      {"no object", "[]", "not a JSON object"},
      {"weights no array", R"({"weights": {}})", "\"weights\" is not a JSON array"},
      {"entry no object", R"({"weights": [1]})", "weight 1 is not a JSON object"},
      {"field missing", R"({"weights": [{"id": "W1", "certificate": "C", "mass": "1 kg"}]})",
       "weight 1 has no text \"due\""},
      {"field no text",
       R"({"weights": [{"id": "W1", "certificate": 5, "mass": "1 kg", "due": "2026-01-01"}]})",
       "weight 1 has no text \"certificate\""},
      {"bad mass",
       R"({"weights": [{"id": "W1", "certificate": "C", "mass": "1kg", "due": "2026-01-01"}]})",
       "weight 1: mass '1kg' is no mass"},
      {"bad due",
       R"({"weights": [{"id": "W1", "certificate": "C", "mass": "1 kg", "due": "2026-02-30"}]})",
       "weight 1: the due date '2026-02-30'"},
      {"bad id second",
       R"({"weights": [{"id": "W1", "certificate": "C", "mass": "1 kg", "due": "2026-01-01"},
                       {"id": "W 2", "certificate": "C", "mass": "1 kg", "due": "2026-01-01"}]})",
       "weight 2: the id 'W 2'"},
      {"id twice",
       R"({"weights": [{"id": "W1", "certificate": "C", "mass": "1 kg", "due": "2026-01-01"},
                       {"id": "W1", "certificate": "D", "mass": "2 kg", "due": "2026-01-01"}]})",
       "the id 'W1' is there twice"},
      {"invalid UTF-8", "{\"weights\": [{\"id\": \"W1\", \"certificate\": \"\xff\"}]}",
       "not valid JSON"},
  };
  for (const auto& c : cases) {
    Write(references_, c.text);
    try {
      ReadReferences(references_);
      // Reached only if the bad file was accepted. It records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << c.name << ": taken";
    } catch (const FileError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(references_.string()), std::string::npos) << c.name << ": " << what;
      // Only part of the message is compared, so its other wording may change without breaking the
      // test.
      EXPECT_NE(what.find(c.why), std::string::npos) << c.name << ": " << what;
    }
  }
}

// Unlike a missing file, a folder at that path must not be taken for an empty register. Saving has
// to fail as well, even with nothing to save.
TEST_F(StationFiles, AFolderInPlaceOfTheRegisterCannotBeRead) {
  fs::create_directories(references_);
  EXPECT_THROW(ReadReferences(references_), FileError);
  EXPECT_THROW(SaveReferences(references_, {}), FileError);
}

// The \n inside the raw string is a JSON escape, which the parser turns into the real line break
// expected below. The unknown "printer" entry does not disturb reading.
TEST_F(StationFiles, SettingsWithPerUnitIntervals) {
  Write(settings_, R"({"laboratory": {"name": "東京校正室", "address": "東京都\n1-2-3"},
                       "interval_days": 180,
                       "units": {"QA-7": {"interval_days": 30}, "NXR4/S100": {}},
                       "printer": "kept"})");
  const Station s = ReadStation(settings_);
  EXPECT_EQ(s.laboratoryName, "東京校正室");
  EXPECT_EQ(s.laboratoryAddress, "東京都\n1-2-3");
  // A unit's own interval comes first, then the station's 180 days.
  EXPECT_EQ(IntervalDays(s, "QA-7"), 30);
  EXPECT_EQ(IntervalDays(s, "NXR4/S100"), 180);  // an entry without its own interval
  EXPECT_EQ(IntervalDays(s, "NXR4/S200"), 180);
}

// An interval must be a whole number within a range: 0 and 3651 are outside it, 30.5 is not whole,
// and "30" is text. For a unit's value the message gives the path to it, so that it can be found
// in the file.
TEST_F(StationFiles, SettingsThatAreNotOursAreRefusedNamingTheValue) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {R"({"interval_days": 0})", "interval_days is not whole days"},
      {R"({"interval_days": 3651})", "interval_days is not whole days"},
      {R"({"interval_days": 30.5})", "interval_days is not whole days"},
      {R"({"interval_days": "30"})", "interval_days is not whole days"},
      {R"({"units": {"QA-7": {"interval_days": -1}}})", "units.\"QA-7\".interval_days"},
      {R"({"units": {"QA-7": 30}})", "units.\"QA-7\" is not a JSON object"},
      {R"({"units": []})", "\"units\" is not a JSON object"},
      {R"({"laboratory": "Tokyo"})", "\"laboratory\" is not a JSON object"},
      {R"({"laboratory": {"name": 5}})", "laboratory.name is not text"},
      {R"({"interval_days": 30)", "not valid JSON"},
  };
  for (const auto& c : cases) {
    Write(settings_, c.text);
    try {
      ReadStation(settings_);
      ADD_FAILURE() << c.text << ": taken";
    } catch (const FileError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(settings_.string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.why), std::string::npos) << c.text << ": " << what;
    }
  }
}

TEST_F(StationFiles, ChangesKeepTheRestOfTheFile) {
  Write(settings_, R"({"printer": {"tray": 2}, "interval_days": 200})");
  // With a unit key the interval goes under "units", and the station's own 200 days stay.
  ChangeStation(settings_, Key::IntervalDays, "QA-7", "30");
  ChangeStation(settings_, Key::LaboratoryName, std::nullopt, "Lab \"A\"");
  ChangeStation(settings_, Key::LaboratoryAddress, std::nullopt, "Street 1");
  // An absent value removes the setting. Only the address goes; the name beside it keeps
  // "laboratory" in the file.
  ChangeStation(settings_, Key::LaboratoryAddress, std::nullopt, std::nullopt);
  // Compared as parsed JSON, so the order of keys and the spacing do not matter.
  const nlohmann::json after = nlohmann::json::parse(Content(settings_));
  EXPECT_EQ(after, nlohmann::json::parse(R"({"printer": {"tray": 2}, "interval_days": 200,
      "units": {"QA-7": {"interval_days": 30}}, "laboratory": {"name": "Lab \"A\""}})"));

  // This was the last setting of the last unit, so the emptied "QA-7" and "units" objects must go
  // with it. The count at the end looks at the file itself, because reading the station could not
  // tell an empty object from none.
  ChangeStation(settings_, Key::IntervalDays, "QA-7", std::nullopt);
  ChangeStation(settings_, Key::IntervalDays, std::nullopt, std::nullopt);
  const Station s = ReadStation(settings_);
  // With its 200 days removed, the station falls back to the default.
  EXPECT_EQ(s.intervalDays, 365);
  EXPECT_TRUE(s.unitIntervalDays.empty());
  EXPECT_EQ(nlohmann::json::parse(Content(settings_)).count("units"), 0u);
}

TEST_F(StationFiles, ABadValueOrABrokenFileIsNotChanged) {
  Write(settings_, R"({"interval_days": 200})");
  // A bad argument throws std::invalid_argument, while a bad file throws FileError, so a caller
  // can tell which of the two to correct.
  EXPECT_THROW(ChangeStation(settings_, Key::IntervalDays, std::nullopt, "0"),
               std::invalid_argument);
  EXPECT_THROW(ChangeStation(settings_, Key::LaboratoryName, std::nullopt, ""),
               std::invalid_argument);
  EXPECT_EQ(Content(settings_), R"({"interval_days": 200})");
  Write(settings_, R"({"interval_days": "soon"})");
  // The new value is good and would replace the broken one, yet the change is refused, because the
  // file has to be valid before anything is written to it.
  EXPECT_THROW(ChangeStation(settings_, Key::IntervalDays, std::nullopt, "30"), FileError);
  EXPECT_EQ(Content(settings_), R"({"interval_days": "soon"})");
}

}  // namespace
}  // namespace standards
