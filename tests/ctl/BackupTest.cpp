// backup and restore: the three settings through a file and back onto a changed unit.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "CtlFixture.h"

namespace ctltest {
namespace {

namespace fs = std::filesystem;

Json FileObject(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Json::object();
  Json doc = Json::parse(in, nullptr, false);
  return doc.is_object() ? doc : Json::object();
}

TEST_F(CtlTest, BackupThenRestoreBringsAChangedUnitBack) {
  const std::string device = StartSim(
      {"--decimal-point", "1", "--rate", "7", "--full-scale", "20000", "--detail", "B007"}, 2);
  ASSERT_FALSE(device.empty());
  const fs::path file = Config() / "unit.json";
  const Outcome backup = Run({"backup", file.string(), "-p", "COM2", "--json"});
  ASSERT_EQ(backup.status, 0) << backup.err << backup.out;
  Json saved = FileObject(file);
  EXPECT_EQ(saved["decimal_point"], 1);
  EXPECT_EQ(saved["rate_hz"], "200");
  EXPECT_EQ(saved["full_scale"], "020000");
  EXPECT_EQ(saved["identifier"], "NXR4");
  EXPECT_EQ(saved["detail"], "B007");
  EXPECT_EQ(saved["device"], device);
  EXPECT_TRUE(saved.value("time", "").ends_with('Z')) << saved["time"];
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
  Json back = JsonOf(Run({"read", "-p", "COM2", "--json"}).out);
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
  const std::string three = R"("decimal_point":0,"rate_hz":"960","full_scale":"050000")";
  const struct {
    const char* name;
    std::optional<std::string> content;  // none: no such file
    const char* says;
  } cases[] = {
      {"missing.json", std::nullopt, "cannot read "},
      {"twice.json", "{" + three + R"(,"full_scale":"500000"})",
       "is not a backup: the key \"full_scale\" is there twice"},
      {"nul.json", "{" + three + "}" + std::string(1, '\0') + R"({"full_scale":"500000"})",
       "is not a backup: a NUL byte at byte 58"},
      {"after.json", "{" + three + "}\n{}\n", "is not a backup: more after the object"},
      {"latin1.json", "{" + three + ",\"detail\":\"Gr\xFC\xDF\"}",
       "is not a backup: not UTF-8 text"},
      {"huge.json", "{" + three + std::string(64 * 1024, ' ') + "}",
       "huge.json: larger than 64 KiB"},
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
    if (c.content) std::ofstream(file, std::ios::binary) << *c.content;
    const Outcome o = Run({"restore", file.string(), "-p", "COM2"});
    EXPECT_EQ(o.status, 2) << c.name << "\n" << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.name), std::string::npos) << "the file is named: " << o.err;
  }
  EXPECT_TRUE(ToolLines(SimTrace(2)).empty());

  // What is no regular file is not read, nor waited on: a FIFO nobody writes into would hold
  // the run for ever, /dev/zero feed it without end.
  const fs::path fifo = Config() / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    fs::path file;
    const char* says;
  } special[] = {
      {fifo, "a FIFO (named pipe), not a regular file"},
      {"/dev/zero", "a device, not a regular file"},
      {Config(), "a folder, not a regular file"},
  };
  for (const auto& c : special) {
    const Outcome o = Run({"restore", c.file.string(), "-p", "COM2"});
    EXPECT_EQ(o.status, 2) << c.file << "\n" << Show(o);
    EXPECT_NE(o.err.find("cannot read " + c.file.string() + ": " + c.says), std::string::npos)
        << o.err;
  }
  EXPECT_TRUE(ToolLines(SimTrace(2)).empty());

  // A value that would clear the terminal comes out escaped, and a NUL in it cuts nothing.
  const fs::path escape = Config() / "escape.json";
  std::ofstream(escape)
      << R"({"decimal_point":0,"rate_hz":"\u001b[2J\u0000tail","full_scale":"050000"})";
  const Outcome escaped = Run({"restore", escape.string(), "-p", "COM2"});
  EXPECT_EQ(escaped.status, 2) << Show(escaped);
  EXPECT_EQ(escaped.err.find('\x1B'), std::string::npos) << Show(escaped);
  EXPECT_NE(escaped.err.find("escape.json is not a backup: a text holds a NUL character"),
            std::string::npos)
      << escaped.err;
  std::ofstream(escape, std::ios::trunc)
      << R"({"decimal_point":0,"rate_hz":"\u001b[2J\u001b[H","full_scale":"050000"})";
  const Outcome cleared = Run({"restore", escape.string(), "-p", "COM2"});
  EXPECT_EQ(cleared.status, 2) << Show(cleared);
  EXPECT_EQ(cleared.err.find('\x1B'), std::string::npos) << Show(cleared);
  EXPECT_NE(cleared.err.find("rate '\\x1B[2J\\x1B[H' is not one of"), std::string::npos)
      << cleared.err;
  EXPECT_TRUE(ToolLines(SimTrace(2)).empty());

  // A backup into a folder that is not there is refused before the unit is asked.
  const Outcome nowhere = Run({"backup", (Config() / "no" / "unit.json").string(), "-p", "COM2"});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("does not exist"), std::string::npos) << nowhere.err;
  EXPECT_TRUE(ToolLines(SimTrace(2)).empty());
}

// What backup would replace is kept unless what replaces it can be restored, and only a
// regular file (or a link to one) is replaced at all.
TEST_F(CtlTest, BackupKeepsWhatIsThere) {
  ASSERT_FALSE(StartSim({"--full-scale", "20000"}, 2).empty());
  ASSERT_FALSE(StartSim({"--reply", "D?=05X0X0"}, 3).empty());
  ASSERT_FALSE(StartSim({"--reply", "D?=600000"}, 4).empty());
  const fs::path file = Config() / "unit.json";
  ASSERT_EQ(Run({"backup", file.string(), "-p", "COM2"}).status, 0);
  std::ifstream in(file);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_NE(good.find("\"020000\""), std::string::npos) << good;

  const struct {
    int com;
    const char* says;
  } garbled[] = {
      {3,
       "full scale error: \"D?\" answered \"05X0X0\", which restore would refuse (full "
       "scale '05X0X0' is not a whole number"},
      {4,
       "full scale error: \"D?\" answered \"600000\", which restore would refuse (full "
       "scale 600000 is too large"},
  };
  for (const auto& c : garbled) {
    const Outcome o = Run({"backup", file.string(), "-p", "COM" + std::to_string(c.com)});
    EXPECT_EQ(o.status, 1) << Show(o);
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(file.string() + " is left as it was"), std::string::npos) << o.err;
    std::ifstream again(file);
    EXPECT_EQ(
        std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
        good);
  }
  EXPECT_EQ(Run({"restore", file.string(), "-p", "COM2"}).status, 0) << "the good one stayed";

  // A target that is no regular file: refused before the unit is asked, and left as it was.
  const fs::path fifo = Config() / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("nowhere.json", Config() / "dangling.json");
  const struct {
    fs::path file;
    const char* says;
  } targets[] = {
      {fifo, "a FIFO (named pipe), not a regular file"},
      {"/dev/null", "a device, not a regular file"},
      {Config() / "dangling.json", "a link that leads to nothing, not a regular file"},
  };
  const std::size_t sent = ToolLines(SimTrace(2)).size();
  for (const auto& c : targets) {
    const Outcome o = Run({"backup", c.file.string(), "-p", "COM2"});
    EXPECT_EQ(o.status, 2) << c.file << "\n" << Show(o);
    EXPECT_NE(o.err.find("cannot write " + c.file.string() + ": " + c.says), std::string::npos)
        << o.err;
  }
  EXPECT_EQ(ToolLines(SimTrace(2)).size(), sent) << "the unit was asked";
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(fs::exists(Config() / "nowhere.json"));

  // A link of one's own is followed: the file it leads to is replaced, the link stays.
  fs::create_symlink("unit.json", Config() / "current.json");
  ASSERT_EQ(Run({"backup", (Config() / "current.json").string(), "-p", "COM2"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(Config() / "current.json"));
}

}  // namespace
}  // namespace ctltest
