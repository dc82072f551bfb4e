// The record on Windows: where it lives, appending alone and from two processes at once,
// reading it back, and the words for a record that cannot be written.
#include <windows.h>

#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <system_error>

#include "Identity.h"
#include "Reader.h"
#include "RecordFile.h"
#include "TestFolder.h"
#include "UniqueHandle.h"
#include "Utf16.h"
#include "Verify.h"

namespace record {
namespace {

namespace fs = std::filesystem;
using nxr4test::Content;
using nxr4test::TestFolder;
using nxr4test::Utf8;

// Only the message varies, so a record read back can be compared with a fresh Sample of the same
// message. The names outside ASCII, the backslashes in the device, the milliseconds and both sets
// of settings must all survive the way through the file for the two to be equal.
Record Sample(const std::string& message) {
  Record r;
  r.time = *ParseUtc("2025-05-01T09:30:00.123Z");
  r.program = "nxr4ctl";
  r.version = "0.2.0";
  r.user = "田中";
  r.host = "bench-3";
  r.operatorName = "佐藤";
  r.operation = Operation::Write;
  r.ok = false;
  r.message = message;
  r.port = "COM5";
  r.device = "\\\\.\\COM5";
  r.speed = 115200;
  r.identifier = "NXR4";
  r.detail = "S100";
  r.commands = {"SON", "CFGA2050000"};
  r.reply = "NG";
  r.durationMs = 42;
  r.settings = Settings{2, "960", "050000"};
  r.before = Settings{0, "4.7", "123456"};
  return r;
}

// Sets or removes an environment variable for the life of the test.
class Environment {
 public:
  explicit Environment(const wchar_t* name) : name_(name) {
    wchar_t value[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, value, 32768);
    // On success n leaves the terminator out; when the buffer is too small it is the size needed,
    // which the upper bound turns away. For a variable that is not set n is 0 and saved_ stays
    // empty.
    if (n > 0 && n < 32768) saved_ = std::wstring(value, n);
  }
  // A null value removes the variable, so one that was not set before the test is not set after
  // it.
  ~Environment() { ::SetEnvironmentVariableW(name_, saved_ ? saved_->c_str() : nullptr); }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  void Set(const wchar_t* value) { ::SetEnvironmentVariableW(name_, value); }

 private:
  // Only the pointer is kept: the name must live as long as the object, as a literal does.
  const wchar_t* name_;
  std::optional<std::wstring> saved_;
};

TEST(RecordPath, LocalApplicationDataInWindowsForm) {
  wchar_t* known = nullptr;
  ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)));
  // Copied into a string here, because the shell's buffer is released right after.
  const std::wstring fallback = std::wstring(known) + L"\\nxr4cal\\records.jsonl";
  ::CoTaskMemFree(known);

  Environment local(L"LOCALAPPDATA");
  // Slashes become backslashes and one at the end is not doubled: D:/データ/Local/ leads to
  // D:\データ\Local\nxr4cal\records.jsonl. A relative value counts as little as a missing one, and
  // both give the known folder.
  const struct {
    const wchar_t* value;  // null: not set
    std::wstring expected;
  } cases[] = {
      {L"C:\\Users\\記録者\\AppData\\Local",
       L"C:\\Users\\記録者\\AppData\\Local\\nxr4cal\\records.jsonl"},
      {L"D:/データ/Local/", L"D:\\データ\\Local\\nxr4cal\\records.jsonl"},
      {L"relative\\ignored", fallback},
      {nullptr, fallback},
  };
  for (const auto& c : cases) {
    local.Set(c.value);
    // Compared as native strings, since two paths that differ only in the kind of slash compare
    // equal.
    EXPECT_EQ(RecordPath().native(), c.expected) << (c.value ? Utf8(c.value) : "(not set)");
  }
}

TEST(AppendLine, MakesTheFoldersAndReadsBackAsWritten) {
  TestFolder folder;
  // Neither of the two folders exists yet, so the first append has to make both.
  const fs::path file = folder.Path() / L"データ" / L"nxr4cal" / L"records.jsonl";
  const std::string first = RecordLine(Sample("設定書き換え失敗"));
  const std::string second = RecordLine(Sample("second\r\nline"));
  ASSERT_FALSE(AppendLine(file, first).has_value());
  ASSERT_FALSE(AppendLine(file, second).has_value());
  EXPECT_EQ(Content(file), first + second);  // no line end of Windows' own, no mark

  const Records records = ReadRecords(file);
  EXPECT_TRUE(records.skipped.empty());
  ASSERT_EQ(records.entries.size(), 2u);
  EXPECT_EQ(records.entries[0].record, Sample("設定書き換え失敗"));
  EXPECT_EQ(records.entries[1].record, Sample("second\r\nline"));
  // An entry's text comes without its line end, while RecordLine includes it.
  EXPECT_EQ(std::string(records.entries[1].text) + "\n", second);
  EXPECT_EQ(records.entries[1].line, 2u);
}

// A crash in the middle of a line must not take the next record with it.
TEST(AppendLine, TornLastLineGetsItsEndFirst) {
  TestFolder folder;
  const fs::path file = folder.Path() / L"記録.jsonl";
  const std::string before = "{\"a\":1}\n{\"time\":\"2025-05-0";
  nxr4test::Write(file, before);
  const std::string line = RecordLine(Sample("after the crash"));
  ASSERT_FALSE(AppendLine(file, line).has_value());
  EXPECT_EQ(Content(file), before + "\n" + line);

  const Records records = ReadRecords(file);
  ASSERT_EQ(records.entries.size(), 1u);
  EXPECT_EQ(records.entries[0].line, 3u);
  EXPECT_EQ(records.entries[0].record.message, "after the crash");
  ASSERT_EQ(records.skipped.size(), 2u);
  EXPECT_EQ(WarningText(file, records.skipped[0]),
            Utf8(file) + ":1: not a record of nxr4cal or nxr4ctl; skipped");
  EXPECT_EQ(WarningText(file, records.skipped[1]),
            Utf8(file) + ":2: not a whole record (cut short, or not JSON); skipped");
}

TEST(AppendLine, SaysWhichStepFailedAndWhyInTheSystemsWords) {
  TestFolder folder;
  nxr4test::Write(folder.Path() / L"nxr4cal", "a file where the folder should be");
  fs::create_directory(folder.Path() / L"records.jsonl");
  // Both cases give the same error code, and the step tells them apart. In the first the parent's
  // name exists, as a file, so opening is what fails; in the second a folder is missing below that
  // file, and making it fails before any open.
  const struct {
    const char* name;
    fs::path file;
    DWORD error;
    std::string step;
    const char* symbol;
  } cases[] = {
      {"its folder is a file", folder.Path() / L"nxr4cal" / L"records.jsonl", ERROR_PATH_NOT_FOUND,
       "open", "ERROR_PATH_NOT_FOUND"},
      {"a folder to make in a file", folder.Path() / L"nxr4cal" / L"新" / L"records.jsonl",
       ERROR_PATH_NOT_FOUND, "CreateDirectory " + Utf8(folder.Path() / L"nxr4cal" / L"新"),
       "ERROR_PATH_NOT_FOUND"},
  };
  for (const auto& c : cases) {
    const auto failure = AppendLine(c.file, "{}\n");
    ASSERT_TRUE(failure.has_value()) << c.name;
    EXPECT_EQ(failure->error, static_cast<int>(c.error)) << c.name;
    EXPECT_EQ(failure->step, c.step) << c.name;
    EXPECT_EQ(CauseText(*failure), std::string(c.symbol) + ": " + nxr4::SystemWords(c.error))
        << c.name;
  }
  // The file in the way is neither replaced nor changed by the failed appends.
  EXPECT_EQ(Content(folder.Path() / L"nxr4cal"), "a file where the folder should be");
  // A folder where the file should be: said as such, not as "access denied".
  const auto inFolder = AppendLine(folder.Path() / L"records.jsonl", "{}\n");
  ASSERT_TRUE(inFolder.has_value());
  EXPECT_EQ(inFolder->step, "open");
  EXPECT_EQ(CauseText(*inFolder), "a folder, not a regular file");
  // A code without a name of its own: the words alone.
  EXPECT_EQ(CauseText({ERROR_BAD_FORMAT, "open"}), nxr4::SystemWords(ERROR_BAD_FORMAT));
}

// Starts this program as an appending child; its handle, or an invalid one.
nxr4::UniqueHandle StartChild(const fs::path& file, const char* tag, int count,
                              const std::wstring& event) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  // Six arguments with the program's own name, the count main() checks for before it acts as a
  // child. The two paths are quoted because they may hold spaces; tag and event are not, so they
  // must have none. CreateProcessW may write into the command line, hence a string of our own and
  // not a constant.
  std::wstring command = L"\"" + std::wstring(self) + L"\" --append-child \"" + file.native() +
                         L"\" " + nxr4::Wide(tag) + L" " + std::to_wstring(count) + L" " + event;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
    return {};
  ::CloseHandle(started.hThread);
  // The caller owns the process handle and waits on it; the thread's handle has no use here and is
  // closed above.
  return nxr4::UniqueHandle(started.hProcess);
}

// Two programs recording at once: every line whole, none lost, none mixed.
TEST(AppendLine, TwoProcessesAtOnceLeaveEveryLineWhole) {
  TestFolder folder;
  const fs::path file = folder.Path() / L"nxr4cal" / L"records.jsonl";
  constexpr int kEach = 100;
  // The process id keeps two runs of the tests on one machine from releasing each other's
  // children.
  const std::wstring event = L"nxr4-record-go-" + std::to_wstring(::GetCurrentProcessId());
  // Made before the children start, as they only open it. It is a manual-reset event: one SetEvent
  // releases both and it stays set, so a child that is slow to start does not miss it. An
  // auto-reset event would let only one through.
  const nxr4::UniqueHandle go(::CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
  ASSERT_TRUE(go.Valid());

  nxr4::UniqueHandle a = StartChild(file, "A", kEach, event);
  nxr4::UniqueHandle b = StartChild(file, "B", kEach, event);
  ASSERT_TRUE(a.Valid() && b.Valid());
  ::SetEvent(go.Get());  // both start appending at the same moment
  const HANDLE both[] = {a.Get(), b.Get()};
  // TRUE waits for both to end. The limit is twice the 60 seconds a child waits for the event, so
  // a child that never saw it can still report that with its status 3.
  const DWORD waited = ::WaitForMultipleObjects(2, both, TRUE, 120000);
  if (waited != WAIT_OBJECT_0) {
    for (HANDLE child : both) ::TerminateProcess(child, 9);
    FAIL() << "the children did not end in time";
  }
  for (HANDLE child : both) {
    // Stays 99, and fails the check, if the status cannot be fetched.
    DWORD status = 99;
    ::GetExitCodeProcess(child, &status);
    EXPECT_EQ(status, 0u);
  }

  const Records records = ReadRecords(file);
  // The streamed text is evaluated only when the check fails, and then there is a first skipped
  // line to show.
  EXPECT_TRUE(records.skipped.empty()) << WarningText(file, records.skipped.front());
  ASSERT_EQ(records.entries.size(), 2u * kEach);
  std::map<std::string, int> seen;
  for (const Entry& entry : records.entries) {
    // Keyed by tag and number, such as A17, the form the last loop looks up.
    ++seen[entry.record.host + entry.record.message];
    EXPECT_EQ(entry.record.commands.size(), 200u);
  }
  // Each line found its link under the same lock that kept the lines whole.
  for (std::size_t i = 0; i < records.entries.size(); ++i) {
    // Numbered in the file's order across both processes, 1 to 200, whichever child wrote the
    // line.
    EXPECT_EQ(records.entries[i].record.seq, static_cast<std::int64_t>(i + 1));
    if (i > 0) {
      EXPECT_EQ(records.entries[i].record.prev, HashOf(records.entries[i - 1])) << i;
    }
  }
  const auto verdict = VerifyFile(file);
  ASSERT_TRUE(verdict.has_value());
  EXPECT_TRUE(verdict->Intact()) << verdict->broken->what;
  EXPECT_EQ(verdict->head->seq, 2 * kEach);
  for (const char* tag : {"A", "B"}) {
    // The map gives 0 for a key it does not have, so a lost record shows as 0 and a doubled one as
    // 2.
    for (int i = 0; i < kEach; ++i) EXPECT_EQ((seen[tag + std::to_string(i)]), 1) << tag << i;
  }
}

// Windows' locks are enforced: a reader that did not wait for a writer's lock would fail
// where it holds it, and a writer that did not take it could tear a line being fixed.
TEST(RecordLock, AppendingAndReadingWaitWhileAnotherHoldsIt) {
  using namespace std::chrono_literals;
  TestFolder folder;
  const fs::path file = folder.Path() / L"records.jsonl";
  const std::string line = RecordLine(Sample("waited"));
  ASSERT_FALSE(AppendLine(file, line).has_value());
  // Shared for reading and writing, so that opening does not already shut the others out and only
  // the lock holds them back. Windows ties such a lock to the handle, which lets a second handle
  // in this process stand for another program.
  const nxr4::UniqueHandle other(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(other.Valid());
  // All zero: the range starts at byte 0, and the two MAXDWORD stretch it over any length.
  // Unlocking has to name the same range.
  OVERLAPPED whole{};
  ASSERT_TRUE(::LockFileEx(other.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));

  // launch::async forces real threads; a deferred task would not start before get(), and wait_for
  // would not answer timeout. While the lock is held the checks must not leave the test: the
  // futures would be destroyed before the handle, and their destructors wait for tasks that need
  // the lock.
  auto appended = std::async(std::launch::async, [&] { return AppendLine(file, line); });
  auto read = std::async(std::launch::async, [&] { return ReadRecords(file).entries.size(); });
  // How long this watches is no synchronisation: neither may end while the lock is held.
  EXPECT_EQ(appended.wait_for(300ms), std::future_status::timeout);
  // No further wait is needed, as the reader was started before the 300 ms above began.
  EXPECT_EQ(read.wait_for(0ms), std::future_status::timeout);
  ::UnlockFileEx(other.Get(), 0, MAXDWORD, MAXDWORD, &whole);

  EXPECT_FALSE(appended.get().has_value());
  const std::size_t seen = read.get();
  EXPECT_TRUE(seen == 1 || seen == 2) << seen;  // before or after the append
  EXPECT_EQ(Content(file), line + line);
}

TEST(ReadRecords, MissingIsEmptyAndAFolderCannotBeRead) {
  TestFolder folder;
  for (const fs::path& missing :
       {folder.Path() / L"records.jsonl", folder.Path() / L"無い" / L"records.jsonl"}) {
    const Records records = ReadRecords(missing);
    EXPECT_TRUE(records.entries.empty() && records.skipped.empty()) << Utf8(missing);
  }
  // Unlike a missing file, a folder in its place is an error: the call must throw, and reaching
  // the next line is the failure.
  try {
    ReadRecords(folder.Path());
    ADD_FAILURE() << "a folder read as a record";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().message(), "a folder, not a regular file");
    EXPECT_NE(std::string(e.what()).find(Utf8(folder.Path())), std::string::npos) << e.what();
  }
}

TEST(Identity, UserHostAndPortAsWindowsNamesThem) {
  const std::string user = UserName();
  const std::string host = HostName();
  for (const std::string& name : {user, host}) {
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find('\0'), std::string::npos);  // the system's terminator left out
  }
  wchar_t fromEnvironment[256] = {};
  // Compared only where the variable is set.
  if (::GetEnvironmentVariableW(L"USERNAME", fromEnvironment, 256) > 0) {
    EXPECT_EQ(user, nxr4::Narrow(fromEnvironment));
  }

  const PortIdentity port = IdentifyPort("\\\\.\\COM5");
  EXPECT_EQ(port.port, "COM5");
  EXPECT_EQ(port.device, "\\\\.\\COM5");
  EXPECT_FALSE(port.byId.has_value());
}

}  // namespace
}  // namespace record
