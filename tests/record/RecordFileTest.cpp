// Appending to the record file, alone and from two processes at once, and reading it back.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "Child.h"
#include "Identity.h"
#include "Reader.h"
#include "RecordFile.h"
#include "Verify.h"

namespace record {
namespace {

namespace fs = std::filesystem;

// A directory of its own for one test, removed with everything in it when the object goes out of
// scope. That also holds when an ASSERT returns from the test early.
class Scratch {
 public:
  Scratch() {
    // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer and
    // cannot take the temporary string directly.
    std::string pattern = (fs::temp_directory_path() / "record-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // remove_all deletes a symbolic link itself and does not follow it, so a test may leave links to
  // /dev/null or elsewhere in here.
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Returns the bytes unchanged, line ends included. A file that cannot be opened gives an empty
// string, so a missing file shows up as a mismatch in the comparison.
std::string Content(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Follows symbolic links. The struct starts zeroed, so a failed stat gives 0, which matches none
// of the modes expected here.
unsigned Mode(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  // Drops the file type bits: a private regular file has st_mode 0100600 and comes out as 0600.
  return info.st_mode & 07777;
}

TEST(RecordPath, FollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The text has to be copied now, because setenv and unsetenv may invalidate the pointer getenv
  // returned. Afterwards the pointer only tells whether the variable was set.
  const std::string keep = saved != nullptr ? saved : "";
  // An absolute path is used as the base. A relative one is ignored and gives the same result as
  // an unset variable, the default below HOME. HOME itself must be set for this test, since the
  // expected paths are built from it.
  const struct {
    const char* data;  // null: unset
    fs::path expected;
  } cases[] = {
      {"/srv/data", "/srv/data/nxr4cal/records.jsonl"},
      {"relative/ignored", fs::path(std::getenv("HOME")) / ".local/share/nxr4cal/records.jsonl"},
      {nullptr, fs::path(std::getenv("HOME")) / ".local/share/nxr4cal/records.jsonl"},
  };
  for (const auto& c : cases) {
    if (c.data != nullptr)
      ::setenv("XDG_DATA_HOME", c.data, 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    // EXPECT rather than ASSERT: a mismatch must not leave the loop by returning, or the variable
    // would stay changed for the tests that follow.
    EXPECT_EQ(RecordPath(), c.expected) << (c.data ? c.data : "(unset)");
  }
  if (saved != nullptr)
    ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST(AppendLine, MakesPrivateFolderAndFileAndAppends) {
  Scratch scratch;
  // Neither "data" nor "nxr4cal" exists yet, so the first append has to create two levels of
  // folders, and the second finds everything in place.
  const fs::path file = scratch.Path() / "data" / "nxr4cal" / "records.jsonl";
  ASSERT_FALSE(AppendLine(file, "{\"a\":1}\n").has_value());
  ASSERT_FALSE(AppendLine(file, "{\"a\":2}\n").has_value());
  EXPECT_EQ(Content(file), "{\"a\":1}\n{\"a\":2}\n");
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(file.parent_path()), 0700u);
  // The outer folder counts too: each level that AppendLine creates is closed to other users, not
  // just the innermost one.
  EXPECT_EQ(Mode(scratch.Path() / "data"), 0700u);
}

// A crash in the middle of a line must not take the next record with it.
TEST(AppendLine, TornLastLineGetsItsEndFirst) {
  Scratch scratch;
  const fs::path file = scratch.Path() / "records.jsonl";
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the append. The second line stops inside its time stamp and has no line end.
  std::ofstream(file) << "{\"a\":1}\n{\"time\":\"2025-05-0";
  ASSERT_FALSE(AppendLine(file, "{\"a\":2}\n").has_value());
  // The fragment is kept, not cut away. It only gets a line end, which leaves three lines, with
  // the new record alone on the last.
  EXPECT_EQ(Content(file), "{\"a\":1}\n{\"time\":\"2025-05-0\n{\"a\":2}\n");
}

// What both programs record: chained, across a line a crash left torn, and after lines
// an older version wrote.
TEST(AppendRecord, ChainsAcrossATornLineAndAfterOlderLines) {
  Scratch scratch;
  const fs::path file = scratch.Path() / "nxr4cal" / "records.jsonl";
  Record r;
  r.time = Now();
  r.program = "nxr4ctl";
  r.operation = Operation::Check;
  // RecordLine on a record with no sequence number or previous hash set gives a line without a
  // link. It goes in through AppendLine, so it serves as a line from before the chain.
  const std::string older = RecordLine(r);
  ASSERT_FALSE(AppendLine(file, older).has_value());
  ASSERT_FALSE(AppendRecord(file, r).has_value());
  {
    // Its own block closes the stream, so the fragment is written out before the next AppendRecord
    // looks at the end of the file.
    std::ofstream torn(file, std::ios::app | std::ios::binary);
    torn << R"({"by_id":null,"comm)";
  }
  ASSERT_FALSE(AppendRecord(file, r).has_value());
  const std::string content = Content(file);
  std::vector<std::string> lines;
  // Splits at each line end and leaves the line end out of the piece. A last line without one
  // fails the test here instead of being taken as whole.
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t end = content.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "every line ends";
    lines.push_back(content.substr(at, end - at));
    at = end + 1;
  }
  // In file order: the older line, the first chained record, the torn fragment, the second chained
  // record.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0] + "\n", older) << "a line from before stays as it is";
  EXPECT_EQ(lines[2], R"({"by_id":null,"comm)") << "the torn line only gets its line end";
  const QJsonObject first = QJsonDocument::fromJson(QByteArray::fromStdString(lines[1])).object();
  const QJsonObject third = QJsonDocument::fromJson(QByteArray::fromStdString(lines[3])).object();
  EXPECT_EQ(first["seq"].toInteger(), 1);
  // The key must be present with a JSON null. A missing key would read as undefined, for which
  // isNull is false.
  EXPECT_TRUE(first["prev"].isNull());
  // The torn line uses up a number: the first chained record is 1, the fragment counts as 2, so
  // the next record is 3. Its "prev" is the hash of the line directly above it, without the line
  // end, even though that line is no valid record.
  EXPECT_EQ(third["seq"].toInteger(), 3);
  // Qt's own SHA-256, not the library's, of the torn line's bytes.
  EXPECT_EQ(third["prev"].toString(), QCryptographicHash::hash(QByteArray::fromStdString(lines[2]),
                                                               QCryptographicHash::Sha256)
                                          .toHex());
  const auto verdict = VerifyFile(file);
  ASSERT_TRUE(verdict.has_value());
  // The streamed message is evaluated only when the check fails, so "broken" is not dereferenced
  // for an intact file.
  EXPECT_TRUE(verdict->Intact()) << verdict->broken->what;
  EXPECT_EQ(verdict->beforeChain, 1u);
  ASSERT_EQ(verdict->unlinked.size(), 1u);
  EXPECT_EQ(verdict->unlinked[0].kind, Unlinked::Torn);
  // The fragment carries no link of its own, but the record after it holds its hash, so the chain
  // still covers its bytes.
  EXPECT_TRUE(verdict->unlinked[0].held);
}

TEST(AppendLine, SaysWhyWhenItCannot) {
  Scratch scratch;
  // A plain file has the name of the folder the path needs, so the path cannot be walked through
  // it and the system answers ENOTDIR.
  std::ofstream(scratch.Path() / "nxr4cal") << "a file where the folder should be";
  const auto failure = AppendLine(scratch.Path() / "nxr4cal" / "records.jsonl", "{}\n");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->error, ENOTDIR);
  EXPECT_EQ(CauseText(*failure), "ENOTDIR: Not a directory");

  if (::geteuid() != 0) {  // root writes anywhere
    fs::create_directory(scratch.Path() / "locked", scratch.Path());
    // Without write permission the folder can be entered, but nothing can be created in it, so
    // making "nxr4cal" below it fails with EACCES.
    fs::permissions(scratch.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const auto denied = AppendLine(scratch.Path() / "locked" / "nxr4cal" / "records.jsonl", "{}\n");
    ASSERT_TRUE(denied.has_value());
    EXPECT_EQ(denied->error, EACCES);
    fs::permissions(scratch.Path() / "locked", fs::perms::owner_all);
  }
}

// Two programs recording at once: every line whole, none lost, none mixed.
TEST(AppendLine, TwoProcessesAtOnceLeaveEveryLineWhole) {
  Scratch scratch;
  const fs::path file = scratch.Path() / "nxr4cal" / "records.jsonl";
  constexpr int kEach = 100;
  const std::string count = std::to_string(kEach);
  const std::string go = (scratch.Path() / "go").string();

  std::vector<std::unique_ptr<testsupport::Child>> children;
  for (const char* tag : {"A", "B"}) {
    testsupport::Options o;
    o.argv = {APPEND_CHILD_EXE, file.string(), tag, count, go};
    o.out = o.err = testsupport::Stream::kInherit;
    children.push_back(std::make_unique<testsupport::Child>(std::move(o)));
  }
  // Created only after both children have been constructed with this path as their last argument,
  // so neither gets a head start from being launched first.
  std::ofstream(go) << "go";  // both start appending at the same moment
  for (auto& child : children) {
    // An empty result means the child was still running after 60 seconds. That is kept apart from
    // a child that ended badly, checked next.
    const std::optional<int> status = child->Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "an append child did not end";
    ASSERT_TRUE(*status == 0 && !child->Signalled()) << "status " << *status;
  }

  const Records records = ReadRecords(file);
  // The call to front() runs only when the check fails, that is when there is at least one skipped
  // line.
  EXPECT_TRUE(records.skipped.empty()) << WarningText(file, records.skipped.front());
  ASSERT_EQ(records.entries.size(), 2u * kEach);
  std::map<std::string, int> seen;
  // Host and message joined give the tag and the running number, such as "A7". The last loop looks
  // up these keys and wants each exactly once, which finds lost and doubled lines alike.
  for (const Entry& entry : records.entries) ++seen[entry.record.host + entry.record.message];
  // Each line found its link under the same lock that kept the lines whole.
  for (std::size_t i = 0; i < records.entries.size(); ++i) {
    // Numbers run from 1 in file order without a gap, whichever process wrote the line.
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
    for (int i = 0; i < kEach; ++i) {
      EXPECT_EQ((seen[std::string(tag) + std::to_string(i)]), 1) << tag << i;
    }
  }
}

// A file that does not exist yet is an empty history, not an error: no exception and no skipped
// line.
TEST(ReadRecords, MissingFileHasNoRecords) {
  const Records records = ReadRecords("/nonexistent/nxr4cal/records.jsonl");
  EXPECT_TRUE(records.entries.empty());
  EXPECT_TRUE(records.skipped.empty());
}

// A record path that is no regular file: the reader refuses it in words instead of waiting
// on a FIFO for ever or saying "No such device" for a folder, and the appender writes
// nothing there (a line written into a FIFO or /dev/null would be lost).
TEST(RecordFile, WhatIsNoRegularFileIsRefusedByTheReaderAndTheAppender) {
  Scratch scratch;
  const fs::path fifo = scratch.Path() / "fifo.jsonl";
  // Nobody opens the writing end, so a plain blocking open for reading would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = scratch.Path() / "folder.jsonl";
  fs::create_directory(folder);
  const fs::path device = scratch.Path() / "null.jsonl";
  fs::create_symlink("/dev/null", device);
  // The folder is the one case where the two texts differ: opening a directory for writing already
  // fails in the system with EISDIR, while the reader has to notice the file type itself.
  const struct {
    const char* name;
    fs::path file;
    const char* reading;
    const char* appending;
  } cases[] = {
      {"a FIFO without a writer", fifo, "a FIFO (named pipe), not a regular file",
       "a FIFO (named pipe), not a regular file"},
      {"a folder", folder, "a folder, not a regular file", "EISDIR: Is a directory"},
      {"a link to a device", device, "a device, not a regular file",
       "a device, not a regular file"},
  };
  for (const auto& c : cases) {
    try {
      ScanRecords(c.file, [](const Entry&) {});
      ADD_FAILURE() << c.name << ": read as a record";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().message(), c.reading) << c.name;
      // The message has to name the path as well, so the user can tell which file was refused.
      EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
    }
    const auto failure = AppendLine(c.file, "{}\n");
    ASSERT_TRUE(failure.has_value()) << c.name;
    EXPECT_EQ(CauseText(*failure), c.appending) << c.name;
    // The refusal comes at the opening step, before any byte is written.
    EXPECT_EQ(failure->step, "open") << c.name;
  }
  // The pipe must still be a pipe and the folder still empty: the appender has neither replaced
  // them nor left anything inside.
  struct stat info {};
  ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace record

namespace record {
namespace {

TEST(IdentifyPort, ComNameLinkResolvedAndItsStableName) {
  Scratch scratch;
  const fs::path dev = scratch.Path() / "dev";
  const fs::path byId = scratch.Path() / "by-id";
  fs::create_directories(dev);
  fs::create_directories(byId);
  fs::create_directories(scratch.Path() / "config" / "nxr4cal" / "ports");
  // Plain empty files serve as the devices, so the lookup is tested through paths and links alone
  // and needs no hardware.
  std::ofstream(dev / "ttyUSB7");
  std::ofstream(dev / "ttyUSB8");
  // A relative link, resolved from the folder it lies in, pointing at the other device. With two
  // entries present, the stable name has to be picked by its target and not by being the only one.
  fs::create_symlink("../dev/ttyUSB8", byId / "usb-Other_0000-if00-port0");
  fs::create_symlink("../dev/ttyUSB7", byId / "usb-FTDI_FT232R_A1B2C3-if00-port0");
  fs::create_symlink(dev / "ttyUSB7", scratch.Path() / "config" / "nxr4cal" / "ports" / "COM5");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string keep = saved != nullptr ? saved : "";
  ::setenv("XDG_CONFIG_HOME", (scratch.Path() / "config").c_str(), 1);

  // The "\\.\" prefix is stripped for the port name, the COM5 link leads to ttyUSB7, and the
  // stable name is the entry that resolves to that same device.
  const PortIdentity com5 = IdentifyPort("\\\\.\\COM5", byId);
  EXPECT_EQ(com5.port, "COM5");
  EXPECT_EQ(com5.device, (dev / "ttyUSB7").string());
  EXPECT_EQ(com5.byId, (byId / "usb-FTDI_FT232R_A1B2C3-if00-port0").string());

  // A path is already a device, so it is kept as the port name as given, and only the stable name
  // is looked up.
  const PortIdentity path = IdentifyPort((dev / "ttyUSB8").string(), byId);
  EXPECT_EQ(path.port, (dev / "ttyUSB8").string());
  EXPECT_EQ(path.byId, (byId / "usb-Other_0000-if00-port0").string());

  // Without a link, COM numbers count from 1 and ttyS numbers from 0, so COM9 becomes /dev/ttyS8.
  // No entry points there, so there is no stable name.
  const PortIdentity unmapped = IdentifyPort("\\\\.\\COM9", byId);
  EXPECT_EQ(unmapped.port, "COM9");
  EXPECT_EQ(unmapped.device, "/dev/ttyS8");
  EXPECT_FALSE(unmapped.byId.has_value());

  if (saved != nullptr)
    ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}
}  // namespace
}  // namespace record
