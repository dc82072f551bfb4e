// The PDF as poppler reads it back: every value where the page puts it, in both languages,
// the number and "page n of m" on every page, the end mark on the last, the font embedded.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "Certificate.h"
#include "CertificateFont.h"
#include "Child.h"

namespace certificate {
namespace {

// Status starts at -1, so a run that gave no result cannot pass for a tool that ended with 0.
struct Tool {
  int status = -1;
  std::string out;
};

// Runs one of poppler's command line tools with a limit of 30 seconds and keeps its exit status
// and standard output. The program stands first in argv, as a process expects, and the arguments
// follow in UTF-8.
Tool RunTool(const char* program, const QStringList& args) {
  testsupport::Options o;
  o.argv = {program};
  for (const QString& a : args) o.argv.push_back(a.toStdString());
  o.err = testsupport::Stream::kNull;  // libharu's CMap draws warnings
  const testsupport::Outcome done = testsupport::Run(std::move(o), std::chrono::seconds(30));
  // A killed run may have printed half its text. That text is dropped and the default Tool
  // returned, so the callers' checks for status 0 fail instead of judging cut output.
  if (done.killed) return {};
  return {done.status, done.out};
}

class PdfTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, so no test goes on without a
  // folder or a font. The check of font also has to stand before it is dereferenced.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const auto font = SystemFont();
    ASSERT_TRUE(font) << FontsLookedFor();
    font_ = *font;
  }

  // The PDF's file, written out.
  QString Save(const std::string& pdf) {
    // The counter goes up first, so a test's files are 1.pdf, 2.pdf and so on, and a later Save
    // does not overwrite an earlier one.
    const QString file = dir_.filePath(QString::number(++count_) + ".pdf");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path is handed to a tool that opens the file.
    std::ofstream(file.toStdString(), std::ios::binary) << pdf;
    return file;
  }

  // The text of pages first to last (all when 0), in reading order.
  std::string TextOf(const QString& file, int first = 0, int last = 0) {
    // With -layout a label and its value in the same row stay on one line of text, which the
    // search for "Report number " followed by the number relies on.
    QStringList args{"-layout"};
    // The last page counts only when a first one is given: 2 and 2 become "-f 2 -l 2", which is
    // page 2 alone.
    if (first > 0) args << "-f" << QString::number(first) << "-l" << QString::number(last);
    // The "-" in place of an output file sends the text to standard output, where RunTool collects
    // it.
    const Tool t = RunTool(PDFTOTEXT_PATH, args << file << "-");
    EXPECT_EQ(t.status, 0) << file.toStdString();
    return t.out;
  }

  // gtest builds a new fixture for each test, so each has its own folder, removed with the
  // fixture, and count_ starts again from 0.
  QTemporaryDir dir_;
  Font font_;
  int count_ = 0;
};

// One record line with fixed values for the unit, port and people. The time is dereferenced
// unchecked, so utc must be in a form ParseUtc accepts.
Line MakeLine(std::size_t number, record::Operation op, const char* utc, bool ok = true) {
  Line line;
  line.number = number;
  record::Record& r = line.record;
  r.time = *record::ParseUtc(utc);
  r.program = "nxr4ctl";
  r.version = "0.4.0";
  r.user = "tanaka";
  r.host = "bench01";
  r.operation = op;
  r.ok = ok;
  r.port = "COM5";
  r.device = "/dev/ttyUSB0";
  r.byId = "usb-FTDI_FT232R_USB_UART_A10KXYZ-if00-port0";
  r.identifier = "NXR4";
  r.detail = "S100";
  r.operatorName = "山田 太郎";
  // Only a load carries a load value and a full scale here; for a zero both stay unset.
  if (op == record::Operation::Load) {
    r.load = "+015000";
    r.fullScale = "020000";
  }
  return line;
}

Certificate Sample() {
  Certificate c;
  c.session.load = MakeLine(9, record::Operation::Load, "2025-05-01T09:31:00.250Z");
  // The sequence number, asset and weight must be set before the list of calibrations is filled,
  // because the list takes a copy of the load and would otherwise hold one without them.
  c.session.load.record.seq = 42;
  c.session.load.record.asset = "QA-0042";
  c.session.load.record.weight =
      record::Weight{"W-5KG-01", "JCSS 0123-45", "5.000 02 kg", "2026-03-31"};
  c.session.calibrations = {MakeLine(8, record::Operation::Zero, "2025-05-01T09:30:00.000Z"),
                            c.session.load};
  // All three settings differ from those as left below. The closing number is the record line they
  // come from, here 6.
  c.session.asFound = KnownSettings{{1, "60", "050000"},
                                    record::Operation::Read,
                                    *record::ParseUtc("2025-05-01T09:20:00.000Z"),
                                    6};
  c.session.asLeft = KnownSettings{{2, "960", "020000"},
                                   record::Operation::Write,
                                   *record::ParseUtc("2025-05-01T09:25:00.000Z"),
                                   7};
  c.hash = "465d709e41eaf175357c387c5cb350cfea01db64739dd68252359ae69b2527c9";
  // Agrees with the other sample values: the host bench01, sequence number 42 padded to six
  // digits, and the first eight digits of the hash. Change one of these and this text should
  // follow.
  c.number = "bench01-000042-465d709e";
  c.laboratory = {"第一計量室", "神奈川県川崎市中原区 1-2-3"};
  c.nextDue = "2026-05-01";
  c.issued = *record::ParseUtc("2025-05-01T10:00:00.000Z");
  c.issuedBy = "nxr4ctl 0.4.0";
  return c;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(PdfTest, EveryValueIsOnThePageInBothLanguages) {
  const Certificate c = Sample();
  // Data is not translated, so the same list has to be found in both documents, Japanese names in
  // the English one included.
  const std::vector<std::string> values{c.number,
                                        "第一計量室",
                                        "神奈川県川崎市中原区 1-2-3",
                                        "NXR4",
                                        "S100",
                                        "QA-0042",
                                        "COM5",
                                        "/dev/ttyUSB0",
                                        "usb-FTDI_FT232R_USB_UART_A10KXYZ-if00-port0",
                                        "2025-05-01T09:31:00.250Z",
                                        "2026-05-01",
                                        "W-5KG-01",
                                        "JCSS 0123-45",
                                        "5.000 02 kg",
                                        "2026-03-31",
                                        "050000",
                                        "020000",
                                        "960 Hz",
                                        "60 Hz",
                                        "+015000",
                                        "山田 太郎",
                                        "bench01 / tanaka",
                                        "nxr4ctl 0.4.0",
                                        "42",
                                        c.hash};
  // The fixed words of each language. "page 1 of 1" and its Japanese counterpart also require the
  // sample to fit on a single page.
  const struct {
    Language language;
    std::vector<std::string> words;
  } cases[] = {
      {Language::Japanese,
       {"校正証明書", "報告書番号", "校正前", "校正後", "ゼロ校正", "荷重校正", "合格",
        "測定の不確かさ", "判定規則", "実施者", "承認者", "1 / 1 ページ", "― 以上 ―"}},
      {Language::English,
       {"Calibration certificate", "Report number", "As found", "As left", "Zero", "Load", "passed",
        "Measurement uncertainty", "Decision rule", "Performed by", "Approved by", "page 1 of 1",
        "End of report"}},
  };
  for (const auto& k : cases) {
    const std::string text = TextOf(Save(WritePdf(c, k.language, font_)));
    for (const std::string& v : values) EXPECT_TRUE(Has(text, v)) << v << "\n" << text;
    for (const std::string& w : k.words) EXPECT_TRUE(Has(text, w)) << w << "\n" << text;
  }
  // Only one language at a time.
  EXPECT_FALSE(Has(TextOf(Save(WritePdf(c, Language::English, font_))), "校正証明書"));
}

TEST_F(PdfTest, WhatTheRecordDoesNotKnowIsMarkedForTheLaboratory) {
  Certificate c = Sample();
  c.laboratory = {};
  // Without a registered weight, the free text given as reference is expected under its own label,
  // "Reference (not registered)".
  c.session.load.record.weight.reset();
  c.session.load.record.reference = "my own 5 kg";
  c.session.asFound.reset();
  const std::string text = TextOf(Save(WritePdf(c, Language::English, font_)));
  // Name, address, uncertainty and decision rule.
  std::size_t marks = 0;
  // Each search starts one byte after the last hit, so the same place is not counted twice. The
  // count must be exactly 4: one mark too many would mean a known value was passed over.
  for (std::size_t at = text.find("(to be stated by the laboratory)"); at != std::string::npos;
       at = text.find("(to be stated by the laboratory)", at + 1))
    ++marks;
  EXPECT_EQ(marks, 4u) << text;
  EXPECT_TRUE(Has(text, "Reference (not registered)")) << text;
  EXPECT_TRUE(Has(text, "my own 5 kg")) << text;
  EXPECT_TRUE(Has(text, "(not recorded)")) << text;  // as found
}

TEST_F(PdfTest, ALongSessionRunsOnToMorePagesEachNumberedAndOnlyTheLastEnded) {
  Certificate c = Sample();
  // Each zero goes in at the front, so 189 ends up first, 100 just before the sample's own two,
  // and the load stays last. Every third, from i = 0 on, is a failed one, so both results cross
  // the page breaks.
  for (int i = 0; i < 90; ++i)
    c.session.calibrations.insert(
        c.session.calibrations.begin(),
        MakeLine(100 + i, record::Operation::Zero, "2025-05-01T09:00:00.000Z", i % 3 != 0));
  const QString file = Save(WritePdf(c, Language::English, font_));
  const std::string all = TextOf(file);
  // pdftotext ends each page with a form feed, so counting them gives the number of pages.
  const std::size_t pages = static_cast<std::size_t>(std::count(all.begin(), all.end(), '\f'));
  // With a single page the loop below would say nothing about page breaks, so the test stops here.
  ASSERT_GE(pages, 2u) << all;
  for (std::size_t n = 1; n <= pages; ++n) {
    SCOPED_TRACE(n);
    const std::string page = TextOf(file, static_cast<int>(n), static_cast<int>(n));
    EXPECT_TRUE(Has(page, "Report number " + c.number)) << page;
    EXPECT_TRUE(Has(page, "page " + std::to_string(n) + " of " + std::to_string(pages))) << page;
    // Comparing the two truths catches both mistakes: an end mark on an earlier page and none on
    // the last.
    EXPECT_EQ(Has(page, "End of report"), n == pages) << page;
  }
  // Every calibration is listed, none lost at a page's end.
  for (int i = 0; i < 90; ++i) EXPECT_TRUE(Has(all, " " + std::to_string(100 + i) + "\n")) << i;
}

TEST_F(PdfTest, TheFontIsEmbedded) {
  const Tool fonts = RunTool(PDFFONTS_PATH, {Save(WritePdf(Sample(), Language::Japanese, font_))});
  ASSERT_EQ(fonts.status, 0);
  // name, type, encoding, emb, sub, uni, object, generation: after the two heading lines.
  std::istringstream lines(fonts.out);
  // The two heading lines are read and thrown away; each line after them is one font.
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_TRUE(Has(line, "IPAGothic")) << line;
    EXPECT_TRUE(Has(line, " yes yes yes "))
        << "not embedded as a subset with a ToUnicode map: " << line;
  }
  // Exactly one font means that the Latin text and digits use the embedded font too, and it keeps
  // the loop above from passing on an empty list.
  EXPECT_EQ(count, 1) << fonts.out;
}

// Two ways to fail: a file that is there but holds no font, and a path with no file. Both must
// throw Error with the path in the message; another exception type is not caught here and fails
// the test.
TEST_F(PdfTest, AFontThatCannotBeLoadedIsAnErrorNamingIt) {
  const QString notAFont = dir_.filePath("not-a-font.ttf");
  std::ofstream(notAFont.toStdString()) << "this is no TrueType font\n";
  for (const QString& file : {notAFont, dir_.filePath("missing.ttf")}) {
    try {
      WritePdf(Sample(), Language::Japanese, Font{file.toStdString(), std::nullopt});
      ADD_FAILURE() << "no error for " << file.toStdString();
    } catch (const Error& e) {
      EXPECT_TRUE(Has(e.what(), file.toStdString())) << e.what();
    }
  }
}

}  // namespace
}  // namespace certificate
