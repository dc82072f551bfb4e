// nxr4ctl certificate as a process: the PDF of a calibration done by real runs against
// nxr4-sim read back by pdftotext and compared with the record field by field, the line
// chosen, the languages, the station's settings, and the refusals.
#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "CtlFixture.h"

namespace ctltest {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Holds an environment variable at a value for the enclosing scope, or takes it out of the
// environment when the value is null, and puts the earlier state back at the end. The optional
// tells a variable that was unset from one that was set but empty, so each returns as it was. Only
// the name's pointer is kept, so the name must outlive the object, as a literal does.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string before setenv or unsetenv runs, since the pointer from getenv need not
    // stay valid once the variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // A copy would restore the variable a second time, at the end of its own scope.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// -layout keeps the page's columns apart by runs of spaces, which Rows relies on to tell label
// from value, and "-" sends the text to stdout. A failed conversion comes back as a text of its
// own, so it shows up in the messages of the checks that then fail.
std::string PdfText(const fs::path& pdf) {
  testsupport::Options o;
  o.argv = {PDFTOTEXT_PATH, "-layout", pdf.string(), "-"};
  const Outcome done = testsupport::Run(std::move(o), std::chrono::seconds(30));
  if (done.status != 0) return "(pdftotext failed)";
  return done.out;
}

// The rows of the page as label -> values: a label, two spaces or more, the value.
std::multimap<std::string, std::string> Rows(const std::string& text) {
  std::multimap<std::string, std::string> rows;
  // The label is matched lazily and ends at the first gap of two or more spaces; later gaps belong
  // to the value. So "  Due     2026-03-31" gives "Due" and "2026-03-31", while a label with
  // single spaces, such as "Weight ID", stays whole. Lines without such a gap are left out.
  static const std::regex row(R"(^ *(\S(?:.*?\S)?) {2,}(\S.*?) *$)");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    // Within a value pdftotext's spacing follows the glyphs' places: one space is a space.
    if (std::regex_match(line, m, row))
      rows.emplace(m[1], std::regex_replace(m[2].str(), std::regex(" +"), " "));
  }
  return rows;
}

std::vector<std::string> ValuesOf(const std::multimap<std::string, std::string>& rows,
                                  const std::string& label) {
  std::vector<std::string> values;
  auto [from, to] = rows.equal_range(label);
  for (auto it = from; it != to; ++it) values.push_back(it->second);
  return values;
}

// The value of a label that must stand on the page exactly once. A missing or repeated label gives
// "(0 rows)" or "(2 rows)", which matches no expected value, so a duplicate row cannot hide behind
// the first one.
std::string One(const std::multimap<std::string, std::string>& rows, const std::string& label) {
  const auto values = ValuesOf(rows, label);
  return values.size() == 1 ? values[0] : "(" + std::to_string(values.size()) + " rows)";
}

// A text value as itself, anything else (or nothing) as "".
std::string Text(const Json& v) {
  return v.is_string() ? v.get<std::string>() : "";
}

// At gives a discarded value for a key that is not there, and get would throw on it, so the type
// is tested first and anything but a number counts as 0.
int Int(const Json& v) {
  return v.is_number() ? v.get<int>() : 0;
}

// What the page shows for a UTC time in Tokyo, worked out by Qt rather than by the tool.
std::string Tokyo(const Json& utc) {
  // The Z at the end of the recorded time makes Qt read it as UTC: "2025-05-01T09:04:00.000Z"
  // becomes "2025-05-01 18:04:00 +09:00". The offset can be a fixed text because Tokyo keeps no
  // summer time.
  const QDateTime t = QDateTime::fromString(QString::fromStdString(Text(utc)), Qt::ISODateWithMs)
                          .toTimeZone(QTimeZone("Asia/Tokyo"));
  return t.toString("yyyy-MM-dd HH:mm:ss").toStdString() + " +09:00";
}

// The settings table's row: the values, read or write, when, and the line.
std::string Settings(const Json& r, int line) {
  const Json s = At(r, "settings");
  return Text(At(s, "full_scale")) + " " + std::to_string(Int(At(s, "decimal_point"))) + " " +
         Text(At(s, "rate_hz")) + " Hz " + Text(At(r, "operation")) + " " + Tokyo(At(r, "time")) +
         " " + std::to_string(line);
}

// Escapes the characters a regex treats as operators, so a text matches only itself. Without it
// the plus of "+09:00" would repeat the space before it instead of matching a plus. In the
// replacement, $& stands for the character found and the backslash goes in front of it.
std::string Literal(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Adds the certificate's inputs and outputs to the fixture. PDFs, the record and the station
// settings all lie below Config(), which lets a test search that one folder for files that should
// not be there.
class CertificateTest : public CtlTest {
 protected:
  fs::path Out(const std::string& name) const { return Config() / name; }

  // The record's lines as stored, for their hashes.
  Lines RawLines() const {
    // getline drops the line end, so a hash taken over one of these strings covers the line's text
    // without its newline.
    Lines lines;
    std::ifstream in(RecordFile());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Replaces the whole record with the given lines, each closed by a newline. The folders are made
  // here because a test may call this before any run of the tool has created them.
  void WriteRecord(const Lines& lines) const {
    fs::create_directories(RecordFile().parent_path());
    std::ofstream out(RecordFile(), std::ios::binary);
    for (const std::string& l : lines) out << l << "\n";
  }

  // The tool runs with XDG_CONFIG_HOME set to Config(), so its settings are looked for in nxr4cal
  // below it. Each call overwrites the file, which lets a loop go through several settings in one
  // test.
  void WriteSettings(const std::string& json) const {
    fs::create_directories(Config() / "nxr4cal");
    std::ofstream(Config() / "nxr4cal" / "settings.json") << json;
  }
};

TEST_F(CertificateTest, ThePageHoldsTheRecordsValuesOfRealRunsFieldByField) {
  ASSERT_FALSE(StartSim({"--calibration-time", "50"}).empty());
  const Lines runs[] = {
      {"read"},
      {"write", "--full-scale", "020000", "--decimal-point", "1", "--rate", "60"},
      {"zero", "--operator", "山田 太郎"},
      {"load", "+015000", "--operator", "山田 太郎", "--reference", "W-5kg-01 証明書 77"},
      {"read"},
  };
  for (const Lines& run : runs) ASSERT_EQ(Run(run).status, 0) << run[0];
  const auto records = Records();
  const Lines raw = RawLines();
  ASSERT_EQ(records.size(), 5u);
  const Json& load = records[3];

  // Set after the recorded runs, for the certificate run: the page shows local time, and Tokyo()
  // works out the same zone independently.
  ScopedEnv tz("TZ", "Asia/Tokyo");
  const fs::path pdf = Out("c.pdf");
  const Outcome o = Run({"certificate", "--out", pdf.string(), "--lang", "en"});
  ASSERT_EQ(o.status, 0) << Show(o);
  const std::string hash =
      QCryptographicHash::hash(QByteArray::fromStdString(raw[3]), QCryptographicHash::Sha256)
          .toHex()
          .toStdString();
  // The report number is the host, the seq padded to six digits and the first eight hex digits of
  // the line's hash; a seq of 4 is written 000004. A line without a seq uses L and its line number
  // instead. The min keeps the unsigned subtraction from wrapping round when a seq has more than
  // six digits.
  const std::string seq = load.contains("seq") ? std::to_string(Int(At(load, "seq"))) : "";
  const std::string number =
      Text(At(load, "host")) + "-" +
      (seq.empty() ? "L4" : std::string(6 - std::min<std::size_t>(6, seq.size()), '0') + seq) +
      "-" + hash.substr(0, 8);
  EXPECT_EQ(o.out, "certificate " + number + ": line 4" +
                       (seq.empty() ? "" : " (seq " + seq + ")") + " of " + RecordFile().string() +
                       ", written to " + pdf.string() + "\n");

  const std::string text = PdfText(pdf);
  const auto rows = Rows(text);
  // The due date is counted from the local date, not the UTC one: a load at 20:00 UTC already
  // falls on the next day in Tokyo. No settings file exists in this test, so the default of 365
  // days applies.
  const QDateTime when =
      QDateTime::fromString(QString::fromStdString(Text(At(load, "time"))), Qt::ISODateWithMs)
          .toTimeZone(QTimeZone("Asia/Tokyo"));
  // An adapter is "none" only when the record holds by_id as null. If the key were absent, At
  // would give a discarded value, which is not null, and the expected text would be empty.
  const std::map<std::string, std::string> expected{
      {"Report number", number},
      {"Identifier", Text(At(load, "identifier"))},
      {"Detail", Text(At(load, "detail"))},
      {"Asset tag", load.contains("asset") ? Text(At(load, "asset")) : "none"},
      {"Port", Text(At(load, "port"))},
      {"Device", Text(At(load, "device"))},
      {"Adapter (by-id)", At(load, "by_id").is_null() ? "none" : Text(At(load, "by_id"))},
      {"Calibrated (Local time)", Tokyo(At(load, "time"))},
      {"Calibrated (UTC)", Text(At(load, "time"))},
      {"Next calibration due", when.date().addDays(365).toString("yyyy-MM-dd").toStdString()},
      {"Reference (not registered)", Text(At(load, "reference"))},
      {"As found", Settings(records[0], 1)},
      {"As left", Settings(records[4], 5)},
      {"Operator", Text(At(load, "operator"))},
      {"Station (host / user)", Text(At(load, "host")) + " / " + Text(At(load, "user"))},
      {"Program", Text(At(load, "program")) + " " + Text(At(load, "version"))},
      {"Line", "4"},
      {"Seq", seq.empty() ? "(line from before the chain)" : seq},
      {"SHA-256", hash},
  };
  // The paper points at its line as the chain does: the next line's link is this hash.
  EXPECT_EQ(Text(At(records[4], "prev")), hash);
  for (const auto& [label, value] : expected)
    EXPECT_EQ(One(rows, label), value) << label << "\n" << text;
  // The session's calibrations, each on its row with its line.
  const std::regex zero("Zero +passed +" + Literal(Tokyo(At(records[2], "time"))) + " +3\n");
  // Matched against the raw text, where " +" takes up column gaps of any width. The newline after
  // the 4 pins the line number as the last thing on the row, so 40 or a further column would not
  // pass.
  const std::regex loaded("Load +\\+015000 +" + Text(At(load, "full_scale")) + " +passed +" +
                          Literal(Tokyo(At(load, "time"))) + " +4\n");
  EXPECT_TRUE(std::regex_search(text, zero)) << text;
  EXPECT_TRUE(std::regex_search(text, loaded)) << text;
  EXPECT_TRUE(Has(text, "page 1 of 1")) << text;
  EXPECT_TRUE(Has(text, "— End of report —")) << text;
}

// A record of the test's own: a check, a failed load, a torn line, a zero, a chained load
// and a load from before the chain... in the order a file can hold them after a crash.
const Lines kRecord = {
    R"({"time":"2025-05-01T09:00:00.000Z","program":"nxr4ctl","version":"0.4.0","user":"tech","host":"bench01","operation":"check","result":"ok","message":"","port":"COM1","device":"/dev/ttyS0","identifier":"NXR4","detail":"S100"})",
    R"({"time":"2025-05-01T09:01:00.000Z","program":"nxr4ctl","version":"0.4.0","user":"tech","host":"bench01","operation":"load","result":"error","message":"load calibration error: NG","port":"COM1","device":"/dev/ttyS0","identifier":"NXR4","detail":"S100","load":"+015000"})",
    R"({"time":"2025-05-01T09:02:00.000Z","program":"nxr4ctl","vers)",
    R"({"time":"2025-05-01T09:03:00.000Z","program":"nxr4ctl","version":"0.4.0","user":"tech","host":"bench01","operation":"zero","result":"ok","message":"","port":"COM1","device":"/dev/ttyS0","identifier":"NXR4","detail":"S100"})",
    R"({"time":"2025-05-01T09:04:00.000Z","program":"nxr4ctl","version":"0.4.0","user":"tech","host":"bench01","operation":"load","result":"ok","message":"","port":"COM1","device":"/dev/ttyS0","identifier":"NXR4","detail":"S100","load":"+015000","full_scale":"020000","seq":7,"prev":null,"asset":"QA-0042","weight":{"id":"W1","certificate":"JCSS 0123","mass":"5.000 kg","due":"2026-03-31"}})",
    R"({"time":"2025-05-01T09:05:00.000Z","program":"nxr4ctl","version":"0.4.0","user":"tech","host":"bench01","operation":"load","result":"ok","message":"","port":"COM2","device":"/dev/ttyS1","identifier":"NXR4","detail":"S200","load":"+020000","full_scale":"050000"})",
};

TEST_F(CertificateTest, TheLineIsTheLastGoodLoadALineNumberOrASeq) {
  WriteRecord(kRecord);
  const struct {
    Lines line;
    std::string chosen;
    std::string detail;
  } cases[] = {
      {{}, "line 6 of", "S200"},
      {{"5"}, "line 5 (seq 7) of", "S100"},
      {{"seq:7"}, "line 5 (seq 7) of", "S100"},
      {{"6"}, "line 6 of", "S200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.empty() ? "(default)" : c.line[0]);
    const fs::path pdf = Out("chosen.pdf");
    Lines args{"certificate", "--out", pdf.string(), "--lang", "en"};
    args.insert(args.end(), c.line.begin(), c.line.end());
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << Show(o);
    EXPECT_TRUE(Has(o.out, c.chosen)) << o.out;
    const auto rows = Rows(PdfText(pdf));
    EXPECT_EQ(One(rows, "Detail"), c.detail);
    if (c.detail == "S100") {
      // The register's entry and the asset tag, where the line has them.
      EXPECT_EQ(One(rows, "Asset tag"), "QA-0042");
      EXPECT_EQ(One(rows, "Weight ID"), "W1");
      EXPECT_EQ(One(rows, "Its certificate"), "JCSS 0123");
      EXPECT_EQ(One(rows, "Mass"), "5.000 kg");
      EXPECT_EQ(One(rows, "Due"), "2026-03-31");
      EXPECT_EQ(One(rows, "Seq"), "7");
      // kRecord[4] has no newline, and WriteRecord adds one only in the file, so this also checks
      // that the newline stays out of the hash.
      EXPECT_EQ(One(rows, "SHA-256"),
                QCryptographicHash::hash(QByteArray::fromStdString(kRecord[4]),
                                         QCryptographicHash::Sha256)
                    .toHex()
                    .toStdString());
    }
  }
}

TEST_F(CertificateTest, RefusesInWordsAndWritesNothing) {
  WriteRecord(kRecord);
  const std::string file = RecordFile().string();
  // Each text is looked for as a part of stderr. Those that end in "(" or ": " stop where the
  // detailed cause begins, which is left open. The count of 6 in the first case includes the torn
  // line.
  const struct {
    Lines args;
    int status;
    std::string says;
  } cases[] = {
      {{"9"}, 2, file + " has no line 9 (it has 6)"},
      {{"1"}, 2, "line 1 of " + file + " is a connection check, not a load calibration"},
      {{"4"}, 2, "line 4 of " + file + " is a zero calibration, not a load calibration"},
      {{"2"},
       2,
       "line 2 of " + file + " is a load calibration that failed (load calibration error: NG)"},
      {{"3"}, 2, "line 3 of " + file + " is no record ("},
      {{"seq:99"}, 2, file + " has no line of seq 99"},
      {{"seq:x"}, 2, "'seq:x' is no seq"},
      {{"0"}, 2, "'0' is no line"},
      {{"S100"}, 2, "'S100' is no line"},
      {{"5", "6"}, 2, "unexpected '6' after certificate"},
      {{"--json"}, 2, "--json does not go with certificate"},
      {{"--lang", "de"}, 2, "--lang: 'de' is not ja or en"},
      {{"--out", (fs::path(Config()) / "no-such-folder" / "c.pdf").string()},
       2,
       "cannot write " + (fs::path(Config()) / "no-such-folder" / "c.pdf").string() + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Lines args{"certificate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, c.status) << Show(o);
    EXPECT_TRUE(Has(o.err, c.says)) << o.err;
    EXPECT_EQ(o.out, "");
  }
  // Searches the subfolders too, so a PDF would also be found if the tool had created
  // no-such-folder for it.
  for (const auto& entry : fs::recursive_directory_iterator(Config()))
    EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
}

TEST_F(CertificateTest, WithoutAGoodLoadOrARecordThereIsNothingToCertify) {
  {
    const Outcome o = Run({"certificate"});
    EXPECT_EQ(o.status, 2) << Show(o);
    EXPECT_EQ(o.err,
              "nxr4ctl: nothing recorded yet: " + RecordFile().string() + " does not exist\n");
  }
  {
    // A check, a failed load and a zero: every line is readable, yet none is a load that
    // succeeded. The torn kRecord[2] is left out, so the exact comparison of stderr deals with
    // whole records only.
    WriteRecord({kRecord[0], kRecord[1], kRecord[3]});
    const Outcome o = Run({"certificate"});
    EXPECT_EQ(o.status, 2) << Show(o);
    EXPECT_EQ(o.err,
              "nxr4ctl: " + RecordFile().string() + " holds no successful load calibration\n");
  }
  {
    // The file has to go first, because a folder is about to take its path. A record that exists
    // but cannot be read ends with 4, unlike the 2 for a missing one or one without a good load.
    fs::remove(RecordFile());
    fs::create_directories(RecordFile());  // there, but no file to read
    const Outcome o = Run({"certificate"});
    EXPECT_EQ(o.status, 4) << Show(o);
    EXPECT_TRUE(Has(o.err, "cannot read the record " + RecordFile().string())) << o.err;
  }
}

TEST_F(CertificateTest, JapaneseUnlessTheOptionOrTheUsersLanguageSaysEnglish) {
  WriteRecord(kRecord);
  // The rows walk down the precedence: --lang, then LANGUAGE, LC_ALL and LANG, with Japanese when
  // nothing is set. Only the first entry of LANGUAGE decides here, so "en_GB:ja" is English and
  // "ja:en" Japanese. An empty LANGUAGE is passed over, which lets LC_ALL's ja_JP win over LANG's
  // en_US in the fourth row.
  const struct {
    const char* lang;  // --lang, or none
    const char* language;
    const char* lcAll;
    const char* lang_;
    bool english;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, false},
      {nullptr, "en_GB:ja", nullptr, "ja_JP.UTF-8", true},
      {nullptr, nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, "", "ja_JP.UTF-8", "en_US.UTF-8", false},
      {nullptr, "ja:en", nullptr, "en_US.UTF-8", false},
      {"en", "ja", nullptr, "ja_JP.UTF-8", true},
      {"ja", "en", nullptr, "en_US.UTF-8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang ? c.lang : "-") + " " + (c.language ? c.language : "-") + " " +
                 (c.lang_ ? c.lang_ : "-"));
    // All four variables are set or removed for each case, so the language of the machine running
    // the test cannot decide the result. LC_MESSAGES is removed throughout, as no case uses it.
    ScopedEnv language("LANGUAGE", c.language);
    ScopedEnv all("LC_ALL", c.lcAll);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", c.lang_);
    const fs::path pdf = Out("lang.pdf");
    Lines args{"certificate", "--out", pdf.string()};
    if (c.lang) args.insert(args.end(), {"--lang", c.lang});
    const Outcome o = Run(args);
    ASSERT_EQ(o.status, 0) << Show(o);
    const std::string text = PdfText(pdf);
    EXPECT_EQ(Has(text, "Calibration certificate"), c.english) << text;
    EXPECT_EQ(Has(text, "校正証明書"), !c.english) << text;
    EXPECT_TRUE(Has(text, "S200")) << text;
  }
}

TEST_F(CertificateTest, TheStationsLaboratoryAndTheUnitsIntervalAreUsed) {
  WriteRecord(kRecord);
  // With UTC as local time, the due dates below can be counted straight from the recorded date,
  // 2025-05-01.
  ScopedEnv tz("TZ", "UTC");
  const struct {
    const char* settings;
    const char* line;
    const char* name;
    const char* address;
    const char* due;
  } cases[] = {
      {R"({"laboratory":{"name":"第一計量室","address":"川崎市中原区 1-2-3"},"interval_days":180,)"
       R"("units":{"QA-0042":{"interval_days":30},"NXR4/S200":{"interval_days":90}}})",
       "5", "第一計量室", "川崎市中原区 1-2-3", "2025-05-31"},
      {R"({"interval_days":180,"units":{"QA-0042":{"interval_days":30},"NXR4/S200":{"interval_days":90}}})",
       "6", nullptr, nullptr, "2025-07-30"},
      {R"({"interval_days":180})", "6", nullptr, nullptr, "2025-10-28"},
      {"{}", "6", nullptr, nullptr, "2026-05-01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteSettings(c.settings);
    const fs::path pdf = Out("station.pdf");
    const Outcome o = Run({"certificate", c.line, "--out", pdf.string(), "--lang", "en"});
    ASSERT_EQ(o.status, 0) << Show(o);
    EXPECT_EQ(o.err, "");
    const std::string text = PdfText(pdf);
    const auto rows = Rows(text);
    EXPECT_EQ(One(rows, "Name"), c.name ? c.name : "(to be stated by the laboratory)") << text;
    EXPECT_EQ(One(rows, "Address"), c.address ? c.address : "(to be stated by the laboratory)");
    EXPECT_EQ(One(rows, "Next calibration due"), c.due);
  }
}

// A missing settings file means defaults, but one that is there and unusable stops the command:
// text that is no JSON, a negative interval, or a laboratory that is not an object. The error has
// to name the file, and no PDF may be left behind.
TEST_F(CertificateTest, StationSettingsThatCannotBeReadAreNoDefaults) {
  WriteRecord(kRecord);
  const fs::path settings = Config() / "nxr4cal" / "settings.json";
  for (const char* text : {"{not json", R"({"interval_days":-5})", R"({"laboratory":"x"})"}) {
    SCOPED_TRACE(text);
    WriteSettings(text);
    const fs::path pdf = Out("broken.pdf");
    const Outcome o = Run({"certificate", "--out", pdf.string()});
    EXPECT_EQ(o.status, 4) << Show(o);
    EXPECT_TRUE(Has(o.err, settings.string())) << o.err;
    EXPECT_FALSE(fs::exists(pdf));
  }
}

TEST_F(CertificateTest, WithoutOutTheFileIsNamedAfterTheReportNumber) {
  WriteRecord(kRecord);
  const Outcome o = Run({"certificate", "seq:7"});
  ASSERT_EQ(o.status, 0) << Show(o);
  // The match holds iterators into o.out rather than copies of the text, so it stays valid outside
  // the lambda only because o outlives it. The pattern expects seq 7 as 000007 and any eight hex
  // digits of the hash.
  const std::smatch m = [&] {
    std::smatch found;
    std::regex_search(o.out, found,
                      std::regex("written to (certificate-bench01-000007-[0-9a-f]{8}\\.pdf)\n$"));
    return found;
  }();
  ASSERT_FALSE(m.empty()) << o.out;
  // A bare file name in the output is relative, so the PDF is looked for in the working directory.
  const fs::path made = fs::current_path() / m[1].str();
  EXPECT_TRUE(fs::is_regular_file(made)) << made;
  EXPECT_TRUE(Has(PdfText(made), "bench01-000007-")) << made;
  // This file lies outside Config(), so the test takes it away itself.
  fs::remove(made);
}

}  // namespace
}  // namespace ctltest
