// nxr4ctl.exe certificate under Wine: the same certificate as the Linux nxr4ctl makes of the
// same record, the font it ships embedded (Wine has no MS Gothic), and a refusal.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "WineCtl.h"

namespace winctl {
namespace {

namespace fs = std::filesystem;

// Makes one word for the POSIX shell. Nothing is special between single quotes except the quote
// itself, so each one closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. An empty text gives '', which still counts as an argument.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers that
// care must check for the file themselves.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A Linux program's standard output, or nothing when it failed.
std::optional<std::string> Output(const std::string& command, const fs::path& scratch) {
  // Each call overwrites the same two files in scratch. The output is returned as a copy; the
  // error text stays in errors.txt only until the next call.
  const fs::path out = scratch / "output.txt";
  // The command goes to the shell as it stands, so callers quote its arguments first.
  if (std::system(
          (command + " >" + Quote(out.string()) + " 2>" + Quote((scratch / "errors.txt").string()))
              .c_str()) != 0)
    return std::nullopt;
  return ReadText(out);
}

// The page's text without the line that says when it was printed.
std::string PageText(const fs::path& pdf, const fs::path& scratch) {
  const auto text =
      Output(std::string(PDFTOTEXT_PATH) + " -layout " + Quote(pdf.string()) + " -", scratch);
  // The message carries the file's name, so when pdftotext fails on both PDFs the two texts still
  // differ and the comparison cannot pass.
  if (!text) return "(pdftotext failed on " + pdf.string() + ")";
  std::istringstream lines(*text);
  std::string kept;
  // Only a line that begins with the label is dropped; the same word further along a line stays
  // and is compared.
  for (std::string line; std::getline(lines, line);)
    if (line.find("発行 ") != 0 && line.find("Issued ") != 0) kept += line + "\n";
  return kept;
}

const Lines kRecord = {
    R"({"time":"2025-01-15T09:00:00.000Z","program":"nxr4ctl","version":"0.4.0","user":"tech","host":"bench01","operation":"read","result":"ok","message":"","port":"COM2","device":"\\\\.\\COM2","identifier":"NXR4","detail":"R100","settings":{"decimal_point":1,"full_scale":"050000","rate_hz":"60"}})",
    R"({"time":"2025-01-15T09:03:00.000Z","program":"nxr4ctl","version":"0.4.0","user":"tech","host":"bench01","operation":"zero","result":"ok","message":"","port":"COM2","device":"\\\\.\\COM2","identifier":"NXR4","detail":"R100","operator":"佐藤 一郎"})",
    R"({"time":"2025-01-15T09:04:00.000Z","program":"nxr4ctl","version":"0.4.0","user":"tech","host":"bench01","operation":"load","result":"ok","message":"","port":"COM2","device":"\\\\.\\COM2","identifier":"NXR4","detail":"R100","load":"+015000","full_scale":"050000","operator":"佐藤 一郎","seq":7,"prev":null,"asset":"QA-0042","weight":{"id":"W1","certificate":"JCSS 0123","mass":"5.000 kg","due":"2026-03-31"}})",
    R"({"time":"2025-01-15T09:05:00.000Z","program":"nxr4ctl","version":"0.4.0","user":"tech","host":"bench01","operation":"load","result":"ok","message":"","port":"COM2","device":"\\\\.\\COM2","identifier":"NXR4","detail":"R100","load":"+020000","full_scale":"050000","reference":"証明書 12"})",
};

class WinCertificateTest : public WinCtlTest {
 protected:
  // Where nxr4ctl.exe reads the record: the prefix's user's %LOCALAPPDATA%.
  fs::path WindowsRecord() const {
    for (const auto& user : fs::directory_iterator(DriveC() / "users"))
      if (user.path().filename() != "Public")
        return user.path() / "AppData" / "Local" / "nxr4cal" / "records.jsonl";
    throw std::runtime_error("the prefix has no user folder");
  }
  // Gives both programs the same bytes. Call it before either of them runs; calling it again
  // rewrites both files from the start.
  void WriteRecords() const {
    for (const fs::path& file : {WindowsRecord(), LinuxData() / "nxr4cal" / "records.jsonl"}) {
      fs::create_directories(file.parent_path());
      std::ofstream out(file, std::ios::binary);
      for (const std::string& line : kRecord) out << line << "\n";
    }
  }
  // WriteRecords puts the record below this folder and Linux passes it as XDG_DATA_HOME, so the
  // two must agree.
  fs::path LinuxData() const { return scratch_.Path() / "linux-data"; }

  std::optional<std::string> Linux(const Lines& args) const {
    // Assignments in front of a command hold for that run only. They point the data and settings
    // folders into scratch, away from those of whoever runs the tests.
    std::string command = "XDG_DATA_HOME=" + Quote(LinuxData().string()) +
                          " XDG_CONFIG_HOME=" + Quote((scratch_.Path() / "linux-config").string()) +
                          " " + Quote(NXR4CTL_PATH);
    for (const std::string& a : args) command += " " + Quote(a);
    return Output(command, scratch_.Path());
  }
};

TEST_F(WinCertificateTest, TheSameTextAsOnLinuxInBothLanguages) {
  WriteRecords();
  // Both in the machine's own zone, which Wine took for the prefix. Winter: Wine gives a
  // machine on UTC the zone of London, whose summer time Linux's UTC has not.
  const struct {
    Lines line;
    const char* lang;
  } cases[] = {{{}, "ja"}, {{"seq:7"}, "en"}, {{"3"}, "ja"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + (c.line.empty() ? "" : " " + c.line[0]));
    const fs::path windowsPdf = scratch_.Path() / "windows.pdf";
    const fs::path linuxPdf = scratch_.Path() / "linux.pdf";
    // Without this a run that wrote nothing could pass on the PDF left by the case before.
    fs::remove(windowsPdf);
    fs::remove(linuxPdf);
    Lines args{"certificate", "--lang", c.lang};
    args.insert(args.end(), c.line.begin(), c.line.end());
    Lines windows = args;
    windows.insert(windows.end(), {"--out", WindowsPath(windowsPdf)});
    const Outcome o = Run(windows);
    ASSERT_EQ(o.status, 0) << Show(o);
    EXPECT_NE(o.out.find("written to " + WindowsPath(windowsPdf)), std::string::npos) << o.out;
    Lines linux = args;
    linux.insert(linux.end(), {"--out", linuxPdf.string()});
    // The message is built only on failure, while errors.txt still holds what the Linux run said;
    // PageText below overwrites it.
    ASSERT_TRUE(Linux(linux)) << ReadText(scratch_.Path() / "errors.txt");

    const std::string text = PageText(windowsPdf, scratch_.Path());
    EXPECT_EQ(text, PageText(linuxPdf, scratch_.Path()));
    // Two blank pages would be equal too. This start of a time fits both loads, 09:04 and 09:05.
    EXPECT_NE(text.find("2025-01-15T09:0"), std::string::npos) << text;
    EXPECT_EQ(text.find("QA-0042") != std::string::npos, !c.line.empty()) << text;
  }
}

TEST_F(WinCertificateTest, TheShippedFontIsEmbedded) {
  WriteRecords();
  const fs::path pdf = scratch_.Path() / "fonts.pdf";
  ASSERT_EQ(Run({"certificate", "--out", WindowsPath(pdf)}).status, 0);
  const auto fonts =
      Output(std::string(PDFFONTS_PATH) + " " + Quote(pdf.string()), scratch_.Path());
  ASSERT_TRUE(fonts);
  std::istringstream lines(*fonts);
  Lines rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 3u) << *fonts;  // two heading lines, one font
  EXPECT_NE(rows[2].find("IPAGothic"), std::string::npos) << *fonts;
  // These are the emb, sub and uni columns of pdffonts: the font is embedded, cut down to the
  // characters used, and has a map back to Unicode.
  EXPECT_NE(rows[2].find(" yes yes yes "), std::string::npos) << *fonts;
}

TEST_F(WinCertificateTest, RefusesALineThatIsNoLoadCalibrationNamingTheRecord) {
  WriteRecords();
  const Outcome o = Run({"certificate", "2"});
  EXPECT_EQ(o.status, 2) << Show(o);
  // The message is checked in two pieces because the user's folder, which lies between them,
  // depends on the prefix.
  EXPECT_NE(o.err.find("line 2 of C:\\users\\"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("records.jsonl is a zero calibration, not a load calibration"),
            std::string::npos)
      << o.err;
}

}  // namespace
}  // namespace winctl
