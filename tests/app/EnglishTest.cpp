// The window for a user whose language is English: which users get it, and that its texts
// are all translated and fit the fixed layout.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QTranslator>
#include <QXmlStreamReader>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "Exception.h"
#include "NXR4_Cal_Main.h"
#include "Native.h"
#include "OperationRecord.h"
#include "PortErrorText.h"
#include "StrToInt.h"
#include "UiTestSupport.h"
#include "UserLanguage.h"

namespace {

// Each row is a whole environment. EnglishWanted gets its variables through a function, so the
// tester's own language settings play no part and nothing has to be set or restored.
TEST(UserLanguageTest, OnlyAnEnglishFirstLanguageAsksForEnglish) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    bool english;
  } cases[] = {
      {{}, false},
      {{{"LANG", "en_US.UTF-8"}}, true},
      {{{"LANG", "en_GB"}}, true},
      {{{"LANG", "en"}}, true},
      {{{"LANG", "en@quot"}}, true},
      {{{"LANG", "ja_JP.UTF-8"}}, false},
      {{{"LANG", "C"}}, false},
      {{{"LANG", "C.UTF-8"}}, false},
      {{{"LANG", "POSIX"}}, false},
      {{{"LANG", "de_DE.UTF-8"}}, false},
      {{{"LANG", "eng"}}, false},
      {{{"LANG", ""}}, false},
      // The first that is set wins: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
      {{{"LANGUAGE", "en"}, {"LANG", "ja_JP.UTF-8"}}, true},
      {{{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, false},
      {{{"LANGUAGE", "de:en"}, {"LANG", "en_US.UTF-8"}}, false},  // only the first entry
      {{{"LANGUAGE", "en_GB:ja"}}, true},
      {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, true},  // empty counts as unset
      {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, true},
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, false},
      {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, true},
      {{{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The map is sorted by name, not by precedence: the row with "de:en" shows as
    // "LANG=en_US.UTF-8 LANGUAGE=de:en ".
    for (const auto& [name, value] : c.env) shown += name + "=" + value + " ";
    SCOPED_TRACE(shown);
    // Answers as getenv does: null for a variable the row lacks, an empty string for one set to
    // nothing. The pointers lead into the table's own strings, which outlive the call.
    EXPECT_EQ(app::EnglishWanted([&](const char* name) -> const char* {
                const auto found = c.env.find(name);
                return found == c.env.end() ? nullptr : found->second.c_str();
              }),
              c.english);
  }
}

// The English texts in place before the window is built, gone again after it.
struct EnglishTexts {
  // A constructor cannot use ASSERT, so a failed load is only noted in loaded, and whoever creates
  // the object has to check it. An application object must exist by then, since installTranslator
  // needs one.
  EnglishTexts() {
    loaded = translator.load(QString::fromLatin1(app::kEnglishTexts));
    if (loaded) QCoreApplication::installTranslator(&translator);
  }
  // Runs after a failed load as well; removing a translator that was never installed does nothing.
  ~EnglishTexts() { QCoreApplication::removeTranslator(&translator); }
  QTranslator translator;
  bool loaded = false;
};

// Googletest builds this anew for each test, so a status text or click in one test does not reach
// the form of the next.
struct EnglishWindowTest : ::testing::Test {
  // A fatal failure here skips the test's body, so no test compares captions when the translation
  // is not in place.
  void SetUp() override { ASSERT_TRUE(english.loaded) << app::kEnglishTexts; }

  // The order of these members matters: application, then translator, then form. With form above
  // english the window would be built without the translation. They go in reverse, so the form is
  // gone before its translator is removed.
  fw::TApplication& app = uitest::App();
  EnglishTexts english;
  fw::FormPtr<TFormMain> form = fw::MakeForm<TFormMain>();
};

// Width of a text in a control's own font.
int TextWidth(const fw::TControl* control, const std::string& text) {
  // In pixels, with the text read as UTF-8. The font is the widget's, so the result can be
  // compared with the control's Width and Left.
  return fw::WidgetOf(control)->fontMetrics().horizontalAdvance(QString::fromStdString(text));
}

TEST_F(EnglishWindowTest, CaptionsAreEnglishAndFitTheirButtons) {
  EXPECT_EQ(form->Caption(), "NXR4 Setup and Calibration");
  struct Case {
    fw::TButton* button;
    const char* caption;
  } cases[] = {
      {form->QuitBtn, "Exit"}, {form->CheckBtn, "Connect"},       {form->Button1, "Write"},
      {form->Button2, "Read"}, {form->Cal_Zero_Btn, "Zero cal."}, {form->CalBtn, "Load cal."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.button->Caption(), c.caption);
    // The margin comes from the style in use and is counted once for each side: with a margin of
    // 6, a caption 60 pixels wide needs a button of at least 72.
    const int margin = fw::WidgetOf(c.button)->style()->pixelMetric(QStyle::PM_ButtonMargin);
    EXPECT_LE(TextWidth(c.button, c.caption) + 2 * margin, c.button->Width());
  }
}

// The tie between label and control is checked as well as the layout, because the control takes
// its spoken name from that caption.
TEST_F(EnglishWindowTest, LabelsAreEnglishAndEndBeforeTheControlTheyName) {
  struct Case {
    fw::TLabel* label;
    fw::TControl* named;
    const char* caption;
  } cases[] = {
      {form->Label7, form->Edit2, "Full scale = "},
      {form->Label8, form->ComboBox3, "Decimals = "},
      {form->Label9, form->ComboBox4, "Frequency = "},
      {form->Label1, form->Edit1, "Load ="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.label->Caption(), c.caption);
    EXPECT_EQ(c.label->FocusControl(), c.named);
    // Text and label box are measured apart, since either may be the wider one. Both may touch the
    // control but not run into it: from Left 10, a text of 70 pixels just passes for a control at
    // 80.
    EXPECT_LE(c.label->Left() + TextWidth(c.label, c.caption), c.named->Left());
    EXPECT_LE(c.label->Left() + c.label->Width(), c.named->Left());
    // What a screen reader is told must be the caption to the letter, with its blanks and equals
    // sign.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(fw::WidgetOf(c.named))
                  ->text(QAccessible::Name)
                  .toStdString(),
              c.caption);
  }
  // These two are in no row above, so their accessible names are checked directly.
  EXPECT_EQ(form->ComboBox1->AccessibleName(), "COM port");
  EXPECT_EQ(form->Edit3->AccessibleName(), "Status");
}

// Every entry of the translation file, as lupdate wrote it.
struct Entry {
  std::string context;
  std::string source;
};
// A file that cannot be opened gives an empty list, and one that breaks off in the middle gives
// the entries before the break; the caller has to check the count.
std::vector<Entry> TranslationEntries() {
  std::vector<Entry> entries;
  QFile file(QStringLiteral(NXR4CAL_TS));
  if (!file.open(QIODevice::ReadOnly)) return entries;
  QXmlStreamReader xml(&file);
  std::string context;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    // A context's name comes before its messages, so it holds for the sources that follow until
    // the next name. readElementText leaves the reader on the closing tag, still called "name", so
    // the test for "source" below does not match in the same round.
    if (xml.name() == QLatin1String("name")) context = xml.readElementText().toStdString();
    if (xml.name() == QLatin1String("source")) {
      entries.push_back({context, xml.readElementText().toStdString()});
    }
  }
  return entries;
}

TEST_F(EnglishWindowTest, EveryTextIsTranslatedAndFitsTheStatusLine) {
  const std::vector<Entry> entries = TranslationEntries();
  // Without a lower bound, an empty or cut-off list would let the loop below pass with little or
  // nothing checked.
  ASSERT_GE(entries.size(), 40u) << NXR4CAL_TS;
  // The widest place a text is shown; captions and labels are narrower and checked above.
  const int room = fw::WidgetOf(form->Edit3)->contentsRect().width() - 4;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.source);
    // The lookup needs context and source together. When it finds nothing, translate returns the
    // source itself, which is how the next check notices a missing text.
    const QString english = QCoreApplication::translate(e.context.c_str(), e.source.c_str());
    EXPECT_NE(english.toStdString(), e.source) << "no English in the program";
    EXPECT_LE(fw::WidgetOf(form->Edit3)->fontMetrics().horizontalAdvance(english), room)
        << english.toStdString();
  }
}

// Covers texts from three moments: the start, a click that is refused because no port is open, and
// an exception raised outside the form.
TEST_F(EnglishWindowTest, StatusTextsAndTheConversionReportAreEnglish) {
  EXPECT_EQ(form->Edit3->Text(), "Choose the COM port and press Connect");
  form->Button2->Click();  // no port yet
  EXPECT_EQ(form->Edit3->Text(), "COM port not open ...");
  try {
    // The third character is the letter O, not a zero. The message must quote the input as typed,
    // so that the user can spot it.
    fw::StrToInt("05O000");
    FAIL() << "accepted";
  } catch (const fw::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'05O000' is not an integer");
  }
}

// The detail after "Cannot open the COM port ... ": cause, device and remedy all English,
// the device and the command the user types kept as they are.
TEST(EnglishPortErrorText, CauseDeviceAndRemedyAreEnglish) {
  // Creates the application before the translator; these tests have no fixture to do it for them.
  uitest::App();
  EnglishTexts english;
  ASSERT_TRUE(english.loaded) << app::kEnglishTexts;
  using Failure = TSerialDriver::TOpenFailure;
  const std::string dev = "/dev/ttyUSB0";
  // For the dialout rows, listed picks the remedy: false tells the user to join the group, true
  // says the membership takes effect at the next login.
  const auto access = [&](std::string group, gid_t gid, mode_t mode, bool listed) {
    return serialport::DeviceAccess{dev, "root", std::move(group), gid, mode, false, listed};
  };
  // A problem lists the failure, the path, the port map's target or "", the errno, the programs
  // holding the port and the access data. An empty {} for the holders only makes room for the
  // access data. Of two holders the first is named and the rest become "and others"; an errno of 0
  // leaves out the cause in brackets.
  struct Case {
    PortProblem problem;
    std::string text;
  } cases[] = {
      {{Failure::osOpen, "~/.config/nxr4cal/ports/COM3", "/dev/ttyUSB7", ENOENT},
       "port map target missing: ~/.config/nxr4cal/ports/COM3 → /dev/ttyUSB7 "
       "(connect the device or fix the port map)"},
      // A path is filled in as it is, even where it looks like a placeholder.
      {{Failure::osOpen, "/tmp/%2%1", "/dev/%3", ENOENT},
       "port map target missing: /tmp/%2%1 → /dev/%3 (connect the device or fix the port map)"},
      {{Failure::osOpen, dev, "", ENOENT},
       "no such device: /dev/ttyUSB0 (check the cable and the COM port)"},
      {{Failure::osOpen, dev, "", EACCES, {}, access("dialout", 20, S_IFCHR | 0660, false)},
       "no permission: /dev/ttyUSB0 (join the dialout group: sudo usermod -aG dialout $USER, "
       "then log in again)"},
      {{Failure::osOpen, dev, "", EACCES, {}, access("dialout", 20, S_IFCHR | 0660, true)},
       "no permission: /dev/ttyUSB0 (joining the dialout group takes effect when you log in "
       "again)"},
      {{Failure::osOpen, dev, "", EPERM, {}, access("root", 0, S_IFCHR | 0600, false)},
       "no permission: /dev/ttyUSB0 (owner root, mode crw-------: ask the administrator for "
       "access)"},
      {{Failure::osOpen, dev, "", EACCES},
       "no permission: /dev/ttyUSB0 (EACCES: Permission denied)"},
      {{Failure::osOpen, dev, "", EBUSY},
       "in use by another program: /dev/ttyUSB0 (quit that program)"},
      {{Failure::osOpen, dev, "", EBUSY, {{1234, "screen"}}},
       "in use by screen (PID 1234): /dev/ttyUSB0 (quit that program)"},
      {{Failure::osOpen, dev, "", EBUSY, {{1234, "screen"}, {99, "cat"}}},
       "in use by screen (PID 1234) and others: /dev/ttyUSB0 (quit that program)"},
      {{Failure::osOpen, dev, "", ENXIO},
       "no device connected: /dev/ttyUSB0 (check the cable and the COM port)"},
      {{Failure::osOpen, "/dev/loop", "", ELOOP},
       "cannot open: /dev/loop (ELOOP: Too many levels of symbolic links)"},
      {{Failure::osOpen, "/tmp", "", EISDIR}, "not a serial port: /tmp (check the COM port)"},
      {{Failure::osOpen, "/dev/null", "", ENOTTY, {{1, "systemd"}}},
       "not a serial port: /dev/null (check the COM port)"},
      {{Failure::osOpen, dev, "", 0}, "cannot open: /dev/ttyUSB0"},
      {{Failure::osSettings, "/tmp/file", "", ENOTTY},
       "not a serial port: /tmp/file (check the COM port)"},
      {{Failure::osSettings, dev, "", 0},
       "port settings refused: /dev/ttyUSB0 (try another speed)"},
      {{Failure::osSettings, dev, "", EINVAL},
       "port settings refused: /dev/ttyUSB0 (EINVAL: Invalid argument)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PortProblemText(c.problem), c.text);
}

// The second path holds "%2" on purpose. If path and cause were filled in one after the other, the
// cause would also replace the "%2" inside the path, giving "/tmp/ENOSPC: No space left on
// device/records.jsonl".
TEST(EnglishRecordText, AnUnwritableRecordIsToldInEnglish) {
  uitest::App();
  EnglishTexts english;
  ASSERT_TRUE(english.loaded) << app::kEnglishTexts;
  struct Case {
    const char* path;
    const char* cause;
    const char* text;
  } cases[] = {
      {"/home/u/.local/share/nxr4cal/records.jsonl", "ENOTDIR: Not a directory",
       "Cannot write the calibration record: /home/u/.local/share/nxr4cal/records.jsonl "
       "(ENOTDIR: Not a directory)"},
      {"/tmp/%2/records.jsonl", "ENOSPC: No space left on device",
       "Cannot write the calibration record: /tmp/%2/records.jsonl "
       "(ENOSPC: No space left on device)"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::UnwritableRecordText(c.path, c.cause), c.text);
}

TEST(EnglishRecordText, AnUnwritableTraceIsToldInEnglish) {
  uitest::App();
  EnglishTexts english;
  ASSERT_TRUE(english.loaded) << app::kEnglishTexts;
  EXPECT_EQ(app::UnwritableTraceText("/dev/full", "No space left on device"),
            "Cannot write the trace: /dev/full (No space left on device)");
  // With an empty cause the brackets go too, and the "%2" in the path stays although there is
  // nothing to put in it.
  EXPECT_EQ(app::UnwritableTraceText("/tmp/%2.trace", ""), "Cannot write the trace: /tmp/%2.trace");
}

}  // namespace
