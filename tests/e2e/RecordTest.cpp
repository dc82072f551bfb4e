// The window's calibration record and trace, from the real window against the simulated
// unit: one line per operation that said something to the unit, with what it said, what
// came back and how it ended.
#include <fcntl.h>
#include <sys/wait.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "Child.h"
#include "E2eFixture.h"
#include "Identity.h"
#include "OperationRecord.h"
#include "RecordFile.h"
#include "Verify.h"
#include "Version.h"

namespace e2e {
namespace {

using e2e::PrintTo;
namespace fs = std::filesystem;

// Keeps the record inside the test's scratch folder by pointing XDG_DATA_HOME there, and puts the
// variable back afterwards, because later tests in the same process share the environment. A test
// has no recorder until it calls Record() or makes one itself.
class WindowRecord : public E2eTest {
 protected:
  // The base class has already built config, and saved_ takes the old value before the body
  // replaces it.
  WindowRecord() : saved_(Env("XDG_DATA_HOME")) {
    ::setenv("XDG_DATA_HOME", (config.Path() / "data").c_str(), 1);
  }
  ~WindowRecord() override {
    // The recorder goes first, while the form still exists and the variable still leads to the
    // scratch folder.
    recorder.reset();
    // A variable that was unset before must be unset again; an empty value would not be the same
    // state.
    if (saved_)
      ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }

  // Switches recording on, with the trace going to the given path. Nothing here ties the recorder
  // to the form, so it is enough that it exists when the buttons are clicked. An empty path is
  // what the tests without a window trace pass.
  void Record(const std::string& trace = {}) {
    recorder = std::make_unique<app::OperationRecorder>(
        app::OperationRecorder::Options{true, record::RecordPath(), trace});
  }

  // Reads the whole record again on each call, so it can be asked after every step. A file that
  // does not exist gives an empty list. A line that is not a JSON object still counts, as an empty
  // object, so the size is the number of lines in the file.
  std::vector<QJsonObject> Lines() const {
    std::vector<QJsonObject> lines;
    std::ifstream in(record::RecordPath());
    for (std::string line; std::getline(in, line);) {
      lines.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    }
    return lines;
  }

  // Copies the value, since the pointer from getenv may not survive the setenv that follows. No
  // value means the variable was unset, which differs from set but empty.
  static std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }

  std::unique_ptr<app::OperationRecorder> recorder;
  std::optional<std::string> saved_;
};

// The values index the button array in RecordLine::Press, so the two orders must change together.
enum class Click { Check, Read, Write, Zero, Load };

// One row: the clicks to make and the record line that the last of them must leave. Earlier clicks
// only set the scene, and of their lines only the number is checked.
struct RecordCase {
  const char* name;
  std::vector<std::string> unitOptions;
  std::vector<Click> clicks;  // each sends commands, so each leaves a line
  // Null leaves the form's own text, which the rows show to be 050000 for the full scale and
  // +050000 for the load.
  const char* fullScaleText;  // typed into Edit2 before the last click, when not null
  const char* loadText;       // typed into Edit1 before the last click, when not null
  // The last line:
  const char* operation;
  // Either "ok" or "error" in the rows below.
  const char* result;
  const char* message;
  // Only the last operation's commands, without CR. A refused step ends the list: when SON is
  // answered NG, no CFG follows.
  std::vector<std::string> commands;
  // The rows that succeed expect null. A failing row expects the reply that ended it, with CR
  // spelled as the four characters \x0D, or an empty string when the unit stayed silent.
  const char* reply;  // null: JSON null
  // A key given as null must be present in the line and hold null; that is not the same as leaving
  // it out.
  const char* own;    // the keys of the unit and of the operation itself, as JSON
};

class RecordLine : public WindowRecord, public testing::WithParamInterface<RecordCase> {
 protected:
  // Clicks through the button's own handler and returns when the operation is over, so the caller
  // can read its outcome at once.
  void Press(Click click) {
    fw::TButton* buttons[] = {form->CheckBtn, form->Button2, form->Button1, form->Cal_Zero_Btn,
                              form->CalBtn};
    buttons[static_cast<int>(click)]->Click();
  }
};

// Plays the row's clicks, then compares the last line in three parts: the outcome, the keys that
// belong to the operation, and the fields common to all lines.
TEST_P(RecordLine, OnePerOperationWithWhatWasSaidAndHowItEnded) {
  const RecordCase& c = GetParam();
  StartUnit(c.unitOptions);
  // The port-map entry is a link, and the record is expected to name the device it leads to. It
  // can be resolved only once the unit has started.
  const std::string device = fs::canonical(config.Entry(kCom)).string();
  Record();
  uitest::BoxWatcher boxes;  // a failed check shows its box
  form->ComboBox1->SetItemIndex(kCom - 1);
  // Taken before the first click and after the last, these two bound the time and duration of the
  // line under test.
  const record::TimePoint before = record::Now();
  for (std::size_t i = 0; i < c.clicks.size(); ++i) {
    // Only the last click sees the typed text. In WriteAfterWriteKnowsTheFirst the first write
    // therefore sends 050000 and the second 012345, which is why the last line has 050000 under
    // "before".
    if (i + 1 == c.clicks.size() && c.fullScaleText != nullptr)
      form->Edit2->SetText(c.fullScaleText);
    if (i + 1 == c.clicks.size() && c.loadText != nullptr) form->Edit1->SetText(c.loadText);
    Press(c.clicks[i]);
  }
  const record::TimePoint after = record::Now();
  EXPECT_EQ(Status(), c.message) << "the record leaves the status line alone";

  const std::vector<QJsonObject> lines = Lines();
  // Stops here if a click left no line or more than one, since lines.back() below would then be
  // missing or belong to something else.
  ASSERT_EQ(lines.size(), c.clicks.size());
  const QJsonObject& line = lines.back();
  EXPECT_EQ(line["operation"].toString().toStdString(), c.operation);
  EXPECT_EQ(line["result"].toString().toStdString(), c.result);
  EXPECT_EQ(line["message"].toString().toStdString(), c.message);
  std::vector<std::string> commands;
  for (const QJsonValue& command : line["commands"].toArray())
    commands.push_back(command.toString().toStdString());
  EXPECT_EQ(commands, c.commands);
  // Null and an empty string are different results: no reply to report, against a unit that said
  // nothing. toString() would turn both into an empty string, so null is tested by itself.
  if (c.reply == nullptr)
    EXPECT_TRUE(line["reply"].isNull()) << line["reply"].toString().toStdString();
  else
    EXPECT_EQ(line["reply"].toString().toStdString(), c.reply);

  const QJsonObject own = QJsonDocument::fromJson(c.own).object();
  // Text that does not parse becomes an empty object, and the loop below would then pass without
  // comparing anything.
  ASSERT_FALSE(own.isEmpty()) << "bad JSON in the table: " << c.own;
  for (auto it = own.begin(); it != own.end(); ++it) {
    // A key missing from the line reads as undefined, which is not equal to null, so a row's null
    // also proves that the key is there.
    EXPECT_EQ(line[it.key()], it.value())
        << it.key().toStdString() << ": "
        << QJsonDocument(QJsonObject{{it.key(), line[it.key()]}}).toJson().toStdString();
  }
  // These keys must appear in the line exactly when the row lists them, so a zero calibration may
  // not carry "settings". The identifier and detail are not in the set: a row may leave them out,
  // as ReadFrequencySilent does with the identifier, and they are then not compared.
  const std::set<QString> kOwnKeys = {"settings", "before", "load", "full_scale"};
  for (const QString& key : kOwnKeys) {
    EXPECT_EQ(line.contains(key), own.contains(key)) << key.toStdString();
  }

  // What every line holds, whatever the operation.
  EXPECT_EQ(line["program"].toString(), "nxr4cal");
  EXPECT_EQ(line["version"].toString(), nxr4::kVersion);
  EXPECT_EQ(line["user"].toString().toStdString(), record::UserName());
  EXPECT_EQ(line["host"].toString().toStdString(), record::HostName());
  EXPECT_EQ(line["port"].toString(), "COM3");
  EXPECT_EQ(line["device"].toString().toStdString(), device);
  EXPECT_TRUE(line["by_id"].isNull()) << "a pseudo-terminal has no udev name";
  EXPECT_EQ(line["speed"].toInteger(), 115200);
  const auto time = record::ParseUtc(line["time"].toString().toStdString());
  ASSERT_TRUE(time.has_value()) << line["time"].toString().toStdString();
  // Both ends are included, because a quick operation can start in the same tick in which the
  // bound was taken.
  EXPECT_TRUE(*time >= before && *time <= after);
  EXPECT_GE(line["duration_ms"].toInteger(), 0);
  // The tick count is compared as milliseconds, so this relies on the resolution of
  // record::TimePoint. With several clicks the bound covers them all and is looser than the one
  // operation.
  EXPECT_LE(line["duration_ms"].toInteger(), (after - before).count());
}

// What a healthy unit's identity looks like in the record; rows with nothing more to compare use
// it as it is.
constexpr const char* kUnitOk = R"({"identifier":"NXR4","detail":"S100"})";
// Settings that differ from the form's starting ones, so a read has something to bring in. Rate
// code A is recorded as 960, and after the read a write of 050000 sends CFGA3050000: rate A,
// decimal point 3, then the six digits.
const std::vector<std::string> kSet = {"--decimal-point", "3",     "--rate", "A",
                                       "--full-scale",    "123456"};

// The rows run from a lone check to sequences whose last line depends on what came before.
// "before" is null until a read or a write has told the window the unit's settings. Without
// either, the form's defaults go out as CFG00050000: rate code 0, recorded as 4.7, decimal point 0
// and full scale 050000. A load above full scale stops after D?, so +050001 against 050000 never
// reaches SON. No name function is given, so the tests are numbered and PrintTo shows the row's
// name.
INSTANTIATE_TEST_SUITE_P(
    EachOperationAndResult, RecordLine,
    testing::Values(
        RecordCase{"CheckOk",
                   {},
                   {Click::Check},
                   nullptr,
                   nullptr,
                   "check",
                   "ok",
                   "NXR4 ユニット接続確認できました : S100",
                   {"?", "U?", "V?"},
                   nullptr,
                   kUnitOk},
        RecordCase{"CheckWrongIdentifier",
                   {"--fault", "wrong-id"},
                   {Click::Check},
                   nullptr,
                   nullptr,
                   "check",
                   "error",
                   "NXR4 ユニット 接続エラー",
                   {"?", "U?"},
                   "NXR5\\x0D",
                   R"({"identifier":"NXR5","detail":null})"},
        RecordCase{"CheckSilent",
                   {"--fault", "silent"},
                   {Click::Check},
                   nullptr,
                   nullptr,
                   "check",
                   "error",
                   "NXR4 ユニット 接続エラー",
                   {"?"},
                   "",
                   R"({"identifier":null,"detail":null})"},
        RecordCase{"ReadOk",
                   kSet,
                   {Click::Check, Click::Read},
                   nullptr,
                   nullptr,
                   "read",
                   "ok",
                   "設定読出し完了 ...",
                   {"DP?", "F?", "D?"},
                   nullptr,
                   R"({"identifier":"NXR4","detail":"S100",)"
                   R"("settings":{"decimal_point":3,"rate_hz":"960","full_scale":"123456"}})"},
        RecordCase{"ReadFrequencySilent",
                   {"--reply", "F?="},
                   {Click::Check, Click::Read},
                   nullptr,
                   nullptr,
                   "read",
                   "error",
                   "計測周波数の読出しエラーです ...",
                   {"DP?", "F?"},
                   "",
                   R"({"settings":null,"detail":"S100"})"},
        RecordCase{"WriteAfterReadKeepsWhatWasRead",
                   kSet,
                   {Click::Check, Click::Read, Click::Write},
                   "050000",
                   nullptr,
                   "write",
                   "ok",
                   "設定書き換え完了 ...",
                   {"SON", "CFGA3050000"},
                   nullptr,
                   R"({"settings":{"decimal_point":3,"rate_hz":"960","full_scale":"050000"},)"
                   R"("before":{"decimal_point":3,"rate_hz":"960","full_scale":"123456"}})"},
        RecordCase{"WriteWithNothingKnownBefore",
                   {},
                   {Click::Check, Click::Write},
                   nullptr,
                   nullptr,
                   "write",
                   "ok",
                   "設定書き換え完了 ...",
                   {"SON", "CFG00050000"},
                   nullptr,
                   R"({"settings":{"decimal_point":0,"rate_hz":"4.7","full_scale":"050000"},)"
                   R"("before":null})"},
        RecordCase{"WriteAfterWriteKnowsTheFirst",
                   {},
                   {Click::Check, Click::Write, Click::Write},
                   "012345",
                   nullptr,
                   "write",
                   "ok",
                   "設定書き換え完了 ...",
                   {"SON", "CFG00012345"},
                   nullptr,
                   R"({"settings":{"decimal_point":0,"rate_hz":"4.7","full_scale":"012345"},)"
                   R"("before":{"decimal_point":0,"rate_hz":"4.7","full_scale":"050000"}})"},
        RecordCase{"WriteRefusedAtCfg",
                   {"--reply", "CFG*=NG"},
                   {Click::Check, Click::Write},
                   nullptr,
                   nullptr,
                   "write",
                   "error",
                   "書込みコマンドエラー(2) ...",
                   {"SON", "CFG00050000"},
                   "NG\\x0D",
                   R"({"settings":{"decimal_point":0,"rate_hz":"4.7","full_scale":"050000"},)"
                   R"("before":null})"},
        RecordCase{"WriteRefusedAtSonSendsNoSettings",
                   {"--reply", "SON=NG"},
                   {Click::Check, Click::Write},
                   nullptr,
                   nullptr,
                   "write",
                   "error",
                   "書込みコマンドエラー(1) ...",
                   {"SON"},
                   "NG\\x0D",
                   R"({"settings":null,"before":null})"},
        RecordCase{"ZeroOk",
                   {},
                   {Click::Check, Click::Zero},
                   nullptr,
                   nullptr,
                   "zero",
                   "ok",
                   "ゼロ校正完了 ...",
                   {"SON", "CZ"},
                   nullptr,
                   kUnitOk},
        RecordCase{"ZeroRefused",
                   {"--fault", "ng-cal"},
                   {Click::Check, Click::Zero},
                   nullptr,
                   nullptr,
                   "zero",
                   "error",
                   "ゼロ校正エラー ... NG",
                   {"SON", "CZ"},
                   "NG\\x0D",
                   kUnitOk},
        RecordCase{"LoadOk",
                   {},
                   {Click::Check, Click::Load},
                   nullptr,
                   "-040000",
                   "load",
                   "ok",
                   "荷重校正完了 ... ",
                   {"D?", "SON", "CL-040000"},
                   nullptr,
                   R"({"load":"-040000","full_scale":"050000","detail":"S100"})"},
        RecordCase{"LoadAboveFullScale",
                   {},
                   {Click::Check, Click::Load},
                   nullptr,
                   "+050001",
                   "load",
                   "error",
                   "校正時の荷重値はＦＳ荷重値を越えない値にしてください ...",
                   {"D?"},
                   "050000\\x0D",
                   R"({"load":"+050001","full_scale":"050000"})"},
        RecordCase{"LoadRefused",
                   {"--fault", "ng-cal"},
                   {Click::Check, Click::Load},
                   nullptr,
                   nullptr,
                   "load",
                   "error",
                   "荷重校正エラー ... NG",
                   {"D?", "SON", "CL+050000"},
                   "NG\\x0D",
                   R"({"load":"+050000","full_scale":"050000"})"},
        RecordCase{"LoadFullScaleUnreadable",
                   {"--reply", "D?="},
                   {Click::Check, Click::Load},
                   nullptr,
                   nullptr,
                   "load",
                   "error",
                   "FS表示値の読出しエラーです ...",
                   {"D?"},
                   "",
                   R"({"load":"+050000","full_scale":null})"}));

// Refused before anything was said to the unit: nothing to record.
TEST_F(WindowRecord, NoLineWhenNoCommandWasSent) {
  // The order matters: the rows that need a closed port come first, because the loop connects at
  // the first row that asks for it and nothing closes the port again.
  const struct {
    const char* name;
    bool connect;
    // A pointer to member, so the table can name a button without holding one form's object.
    fw::TButton* TFormMain::*button;
    const char* fullScale;
    const char* load;
    const char* status;
  } cases[] = {
      {"read, port not open", false, &TFormMain::Button2, "050000", "+050000",
       "COMポートが開いていません ..."},
      {"zero, port not open", false, &TFormMain::Cal_Zero_Btn, "050000", "+050000",
       "COMポートが開いていません ..."},
      {"write refused", true, &TFormMain::Button1, "4999", "+050000",
       "ＦＳ表示値が小さすぎます ..."},
      {"load of the wrong length", true, &TFormMain::CalBtn, "050000", "+05000",
       "荷重校正値は '符号＋６桁' にしてください ..."},
  };
  StartUnit();
  Record();
  // Grows only with a connection check; the refused clicks must leave it as it is.
  std::size_t expected = 0;
  for (const auto& c : cases) {
    // Connects only when the window is not already in that state, so the second connected row
    // normally reuses the first one's port.
    if (c.connect && State() != kConnected) {
      Connect();
      ++expected;  // the check's own line
    }
    // Both texts are set for each row, so the 4999 that one row has refused cannot spoil the next.
    form->Edit2->SetText(c.fullScale);
    form->Edit1->SetText(c.load);
    (form.get()->*c.button)->Click();
    EXPECT_EQ(Status(), c.status) << c.name;
    // Counted after every click, so a stray line is pinned to the row that caused it.
    EXPECT_EQ(Lines().size(), expected) << c.name;
  }
}

// The check fails before a command can be sent, so even the attempt leaves no line.
TEST_F(WindowRecord, NoLineForACheckWhosePortDoesNotOpen) {
  fs::create_directories(config.Entry(kCom).parent_path());
  // A link may point at something that does not exist. The entry is found, and opening what it
  // leads to fails.
  fs::create_symlink("/dev/nxr4-test-no-such-device", config.Entry(kCom));
  Record();
  form->ComboBox1->SetItemIndex(kCom - 1);
  form->CheckBtn->Click();
  // Only the fixed beginning is compared; the rest gives the device and the reason.
  EXPECT_TRUE(Status().starts_with("COMポートが開けません ... ")) << Status();
  EXPECT_TRUE(Lines().empty());
}

// A file where the record's folder should be: the operations go on exactly as without a
// record, and the window says so once.
TEST_F(WindowRecord, UnwritableRecordIsToldOnceAndChangesNothing) {
  fs::create_directories(config.Path() / "data");
  // A path that runs through a plain file fails with ENOTDIR for every user, root included,
  // whereas permission bits would not stop root.
  std::ofstream(config.Path() / "data" / "nxr4cal") << "not a folder";
  StartUnit();
  Record();
  // Has to be watching before the first operation, since that one may already bring up the box.
  uitest::BoxWatcher boxes;
  Connect();
  form->Button2->Click();
  EXPECT_EQ(Status(), "設定読出し完了 ...");
  EXPECT_EQ(State(), kConnected);
  form->Cal_Zero_Btn->Click();
  EXPECT_EQ(Status(), "ゼロ校正完了 ...");
  EXPECT_EQ(State(), kConnected);
  // Three operations have run by now, so a box for each would show up here as three.
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, "校正記録を書き込めません：" +
                                      (config.Path() / "data/nxr4cal/records.jsonl").string() +
                                      "（ENOTDIR: Not a directory）");
  EXPECT_EQ(boxes.Seen()[0].caption, "NXR4 Cal");
  EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Warning);
}

// nxr4ctl's exit status for its arguments, its output to /dev/null; -1 when it did not end
// in time.
int RunCtl(const std::vector<std::string>& args) {
  testsupport::Options o;
  o.argv = {NXR4CTL_PATH};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.out = testsupport::Stream::kNull;
  o.err = testsupport::Stream::kInherit;
  const testsupport::Outcome done = testsupport::Run(std::move(o), std::chrono::seconds(30));
  // Every status from 128 up becomes -1, so callers need only compare with 0.
  return done.status >= 128 ? -1 : done.status;
}

// The window and nxr4ctl recording at the same moment, into the one record: every line
// whole and every link right, whichever got the lock first.
TEST_F(WindowRecord, WindowAndNxr4ctlAtOnceLeaveOneIntactChain) {
  StartUnit();
  // Shares the scratch folder, and so the port map, with the first unit but takes COM4. The two
  // programs then meet only at the record and do not compete for a port.
  simtest::SimProcess other(config.Path(), {"--com", "4"});
  ASSERT_FALSE(other.WaitReady().empty()) << "the second nxr4-sim did not start";
  Record();
  Connect();
  // The window reads for as long as nxr4ctl runs, so that each of its runs meets one.
  constexpr int kRuns = 12;
  // A plain int will do: only the thread writes it, and it is read after join().
  int ctlFailures = 0;
  // Atomic because the window's loop polls it while the thread is still running.
  std::atomic<bool> ctlDone = false;
  std::thread ctl([&] {
    // Failures are counted and asserted on the main thread later, and a failed run does not cut
    // the others short, so the expected number of lines stays fixed.
    for (int i = 0; i < kRuns; ++i)
      if (RunCtl({"read", "-p", "COM4"}) != 0) ++ctlFailures;
    ctlDone = true;
  });
  int reads = 0;
  // The cap keeps the loop finite should nxr4ctl hang. Each pass records one line, and reads keeps
  // the count for the sums below.
  while (!ctlDone && reads < 1000) {
    form->Button2->Click();
    ++reads;
    EXPECT_EQ(Status(), "設定読出し完了 ...") << reads;
  }
  // Waits for the last run even if the cap ended the loop, so the file is complete before it is
  // read.
  ctl.join();
  EXPECT_EQ(ctlFailures, 0);
  // Shows that the window kept reading while nxr4ctl was at work; otherwise the test would prove
  // nothing about sharing.
  EXPECT_GE(reads, 2);

  const std::vector<QJsonObject> lines = Lines();
  // With 20 reads this is 1 + 20 + 12 = 33 lines. A line lost or split between the two writers
  // would change the number.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + reads + kRuns));  // the check first
  int window = 0, nxr4ctl = 0;
  for (const QJsonObject& line : lines) {
    // The comparison adds 1 or 0, which counts the lines of each program.
    window += line["program"].toString() == "nxr4cal";
    nxr4ctl += line["program"].toString() == "nxr4ctl";
  }
  EXPECT_EQ(window, 1 + reads);
  EXPECT_EQ(nxr4ctl, kRuns);
  const auto verdict = record::VerifyFile(record::RecordPath());
  ASSERT_TRUE(verdict.has_value());
  // The message is built only when the check fails, so broken is not touched for an intact chain.
  EXPECT_TRUE(verdict->Intact()) << verdict->broken->what;
  // Both programs must extend one chain; a second beginning would mean that one of them started
  // its own.
  EXPECT_EQ(verdict->begins, 1u);
  ASSERT_TRUE(verdict->head.has_value());
  // Numbering starts at 1, so the head's number equals the count of lines: 33 in the example
  // above.
  EXPECT_EQ(verdict->head->seq, 1 + reads + kRuns);
  EXPECT_TRUE(verdict->unlinked.empty());
}

// A trace that cannot be written: the operations and their record go on as without one,
// and the window says so once, after the operation that met it.
TEST_F(WindowRecord, UnwritableTraceIsToldOnceAndChangesNothing) {
  StartUnit();
  // /dev/full opens normally and fails each write with "No space left on device", so the error
  // comes at the first write and not at the open.
  Record("/dev/full");
  uitest::BoxWatcher boxes;
  Connect();
  // Already there after the check, the first operation to write to the trace.
  ASSERT_EQ(boxes.Seen().size(), 1u);
  form->Button2->Click();
  EXPECT_EQ(Status(), "設定読出し完了 ...");
  EXPECT_EQ(State(), kConnected);
  form->Cal_Zero_Btn->Click();
  EXPECT_EQ(Status(), "ゼロ校正完了 ...");
  EXPECT_EQ(State(), kConnected);
  // Still one after two more operations whose trace could not be written either.
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, "トレースを書き込めません：/dev/full（No space left on device）");
  EXPECT_EQ(boxes.Seen()[0].caption, "NXR4 Cal");
  EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Warning);
  const std::vector<QJsonObject> lines = Lines();
  // The check, the read and the zero calibration: a lost trace does not cost the record a line.
  ASSERT_EQ(lines.size(), 3u);
  for (const QJsonObject& line : lines) EXPECT_EQ(line["result"], "ok");
}

TEST_F(WindowRecord, OffWritesNothing) {
  StartUnit();
  // Built by hand because Record() always passes true. The path is still given, so only the flag
  // can keep the file from appearing.
  recorder = std::make_unique<app::OperationRecorder>(
      app::OperationRecorder::Options{false, record::RecordPath(), {}});
  Connect();
  form->Button2->Click();
  EXPECT_EQ(Status(), "設定読出し完了 ...");
  EXPECT_FALSE(fs::exists(record::RecordPath()));
  // The folder is checked too: with recording off, not even that may be created.
  EXPECT_FALSE(fs::exists(record::RecordPath().parent_path()));
}

// Who spoke and what, from a trace, without the times and notes.
std::vector<std::string> Spoken(const fs::path& file) {
  // Optional spaces, the milliseconds, the speaker and then the text up to the end of the line. A
  // line such as "  12 ms  tool  U?\r" becomes "tool U?\r"; lines of another shape are skipped.
  static const std::regex kLine(R"(^ *[0-9]+ ms  (tool|unit)  (.*)$)");
  std::vector<std::string> spoken;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, kLine)) spoken.push_back(m[1].str() + " " + m[2].str());
  }
  return spoken;
}

// Compares both ends of one conversation. The window and the unit write separate traces, and after
// the times are dropped the two must agree line by line.
TEST_F(WindowRecord, TraceOfACheckLinesUpWithTheUnits) {
  StartUnit();
  const fs::path trace = config.Path() / "window.trace";
  Record(trace.string());
  Connect();
  // CR is written as a backslash and an r in both traces, hence the doubled backslashes here. Each
  // command is followed by its own reply, so the order is checked as well as the text.
  const std::vector<std::string> expected = {"tool ?\\r",    "unit OK\\r", "tool U?\\r",
                                             "unit NXR4\\r", "tool V?\\r", "unit S100\\r"};
  EXPECT_EQ(Spoken(trace), expected);
  EXPECT_EQ(Spoken(config.Path() / "trace.txt"), expected) << "the unit's own trace";
}

}  // namespace
}  // namespace e2e
