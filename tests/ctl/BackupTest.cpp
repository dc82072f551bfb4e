// backup and restore: the three settings through a file and back onto a changed unit.
#include <QFile>
#include <QJsonDocument>

#include <filesystem>
#include <fstream>

#include "CtlFixture.h"

namespace ctltest {
namespace {

namespace fs = std::filesystem;

QJsonObject FileObject(const fs::path& file) {
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(in.readAll()).object();
}

TEST_F(CtlTest, BackupThenRestoreBringsAChangedUnitBack) {
  const std::string device = StartSim(
      {"--decimal-point", "1", "--rate", "7", "--full-scale", "20000", "--detail", "B007"}, 2);
  ASSERT_FALSE(device.empty());
  const fs::path file = Config() / "unit.json";
  const Outcome backup = Run({"backup", file.string(), "-p", "COM2", "--json"});
  ASSERT_EQ(backup.status, 0) << backup.err << backup.out;
  const QJsonObject saved = FileObject(file);
  EXPECT_EQ(saved["decimal_point"], 1);
  EXPECT_EQ(saved["rate_hz"], "200");
  EXPECT_EQ(saved["full_scale"], "020000");
  EXPECT_EQ(saved["identifier"], "NXR4");
  EXPECT_EQ(saved["detail"], "B007");
  EXPECT_EQ(saved["device"], QString::fromStdString(device));
  EXPECT_TRUE(saved["time"].toString().endsWith('Z')) << saved["time"].toString().toStdString();
  // The run's own output says the same.
  EXPECT_EQ(JsonOf(backup.out)["full_scale"], "020000");

  ASSERT_EQ(Run({"write", "-p", "COM2", "--full-scale", "300000", "--decimal-point", "4", "--rate",
                 "4.7"})
                .status,
            0);
  const Outcome changed = Run({"read", "-p", "COM2", "--json"});
  ASSERT_EQ(JsonOf(changed.out)["full_scale"], "300000");

  const Outcome restore = Run({"restore", file.string(), "-p", "COM2", "--json"});
  ASSERT_EQ(restore.status, 0) << restore.err << restore.out;
  EXPECT_EQ(JsonOf(restore.out)["full_scale"], "020000");
  const QJsonObject back = JsonOf(Run({"read", "-p", "COM2", "--json"}).out);
  EXPECT_EQ(back["decimal_point"], 1);
  EXPECT_EQ(back["rate_hz"], "200");
  EXPECT_EQ(back["full_scale"], "020000");
  // restore is a write and nothing else: no calibration reached the unit.
  for (const auto& line : ToolLines(SimTrace(2))) {
    EXPECT_FALSE(line.starts_with("CZ") || line.starts_with("CL")) << line;
  }
}

TEST_F(CtlTest, RestoreRefusesABadFileBeforeSendingAnything) {
  ASSERT_FALSE(StartSim({}, 2).empty());
  const struct {
    const char* name;
    const char* content;  // null: no such file
    const char* says;
  } cases[] = {
      {"missing.json", nullptr, "cannot read "},
      {"text.json", "full scale 50000\n", "is not a backup: "},
      {"list.json", "[1, 2]", "is not a backup: no JSON object"},
      // Beyond a double: the JSON library's own exception, once not caught.
      {"huge.json", R"({"decimal_point":1e+900,"rate_hz":"960","full_scale":"050000"})",
       "is not a backup: number overflow"},
      {"large.json", R"({"decimal_point":0,"rate_hz":"960","full_scale":"600000"})",
       "full scale 600000 is too large"},
      {"rate.json", R"({"decimal_point":0,"rate_hz":"1000","full_scale":"050000"})", "rate '1000'"},
      {"point.json", R"({"decimal_point":7,"rate_hz":"960","full_scale":"050000"})",
       "decimal point '7'"},
  };
  for (const auto& c : cases) {
    const fs::path file = Config() / c.name;
    if (c.content != nullptr) std::ofstream(file) << c.content;
    const Outcome o = Run({"restore", file.string(), "-p", "COM2"});
    EXPECT_EQ(o.status, 2) << c.name << "\n" << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.name), std::string::npos) << "the file is named: " << o.err;
  }
  EXPECT_TRUE(ToolLines(SimTrace(2)).empty());

  // A backup into a folder that is not there is refused before the unit is asked.
  const Outcome nowhere = Run({"backup", (Config() / "no" / "unit.json").string(), "-p", "COM2"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("does not exist"), std::string::npos) << nowhere.err;
  EXPECT_TRUE(ToolLines(SimTrace(2)).empty());
}

}  // namespace
}  // namespace ctltest
