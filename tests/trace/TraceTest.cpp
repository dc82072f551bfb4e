/*
 * Checks the text a Trace writes, byte for byte, and how it reports a target that cannot be
 * written. Traces that are read back live in an inner scope, so they are closed before the text is
 * compared. WriteThree is the shared probe for lost traces: it runs on a good file, on /dev/full
 * and on a disk that has really filled up.
 */
#include "LineTrace.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "Child.h"

namespace nxr4 {
namespace {

TEST(TraceTest, EscapeShowsEveryByteReadably) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"OK\r", "OK\\r"},  {"a\nb", "a\\nb"}, {std::string("\0\x7f\xff", 3), "\\x00\\x7F\\xFF"},
      {"C:\\", "C:\\\\"}, {" ~", " ~"},      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Escape(c.in), c.out);
}

TEST(TraceTest, FileHoldsTimedLinesInOrder) {
  const auto path = std::filesystem::temp_directory_path() / "nxr4-sim-trace-test.txt";
  {
    Trace trace(path.string());
    // Received is given the command without its carriage return, yet the line shows \r; Sent is
    // given the reply with it.
    trace.Received(Ms(12), "U?");
    trace.Sent(Ms(13), "NXR4\r");
    trace.Note(Ms(1500), "hang-up");
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  // The time is right-aligned in nine columns: seven spaces before 12, five before 1500.
  EXPECT_EQ(text.str(),
            "       12 ms  tool  U?\\r\n"
            "       13 ms  unit  NXR4\\r\n"
            "     1500 ms  ----  hang-up\n");
}

// The tool's trace of a conversation and the unit's trace of it line up.
TEST(TraceTest, ToolSideWritesTheSameLinesAsTheUnitSide) {
  testing::internal::CaptureStderr();
  {
    Trace tool("-", Trace::Dash::Stderr);
    // Tool takes the command with its \r and Received below without it, and both must give the
    // same line.
    tool.Tool(Ms(12), "U?\r");
    tool.Unit(Ms(13), "NXR4\r");
  }
  const std::string toolSide = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStdout();
  {
    Trace unit("-");
    unit.Received(Ms(12), "U?");
    unit.Sent(Ms(13), "NXR4\r");
  }
  EXPECT_EQ(toolSide, testing::internal::GetCapturedStdout());
  EXPECT_EQ(toolSide, "       12 ms  tool  U?\\r\n       13 ms  unit  NXR4\\r\n");
}

TEST(TraceTest, UnwritableFileIsAnErrorThatSaysWhy) {
  try {
    // The constructor itself must throw, before anything is traced.
    Trace("/nonexistent/dir/trace.txt");
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(
        error.what(),
        "cannot write the trace file /nonexistent/dir/trace.txt: No such file or directory");
  }
}

// Writes three lines into a trace of target and tells how it went: how often the loss
// was told, and what it said.
struct Written {
  int told = 0;
  std::optional<Trace::Loss> lost;
};

// The callback is set before the first line, so a loss at any of the three is counted. Lost() is
// read while the trace still exists and kept in the result.
Written WriteThree(const std::string& target) {
  Written w;
  Trace trace(target);
  trace.OnLost([&w](const Trace::Loss&) { ++w.told; });
  trace.Received(Ms(1), "?");
  trace.Sent(Ms(2), "OK\r");
  trace.Note(Ms(3), "done");
  w.lost = trace.Lost();
  return w;
}

TEST(TraceTest, AnUnwritableTraceIsToldOnceAndNamed) {
  const auto good = std::filesystem::temp_directory_path() /
                    ("nxr4-trace-good-" + std::to_string(::getpid()) + ".txt");
  const Written kept = WriteThree(good.string());
  EXPECT_EQ(kept.told, 0);
  EXPECT_FALSE(kept.lost.has_value());
  std::filesystem::remove(good);

  // /dev/full opens normally and fails each write with "No space left on device", so the loss
  // shows up at a line and not in the constructor.
  const Written full = WriteThree("/dev/full");
  EXPECT_EQ(full.told, 1) << "once, however many lines follow";
  ASSERT_TRUE(full.lost.has_value());
  EXPECT_EQ(full.lost->target, "/dev/full");
  EXPECT_EQ(full.lost->cause, "No space left on device");
  EXPECT_EQ(Trace::LossText(*full.lost),
            "cannot write the trace file /dev/full: No space left on device; nothing more is "
            "traced");

  // Standard output is worded without "file", and an empty cause drops its colon as well.
  const struct {
    Trace::Loss loss;
    const char* text;
  } texts[] = {
      {{"standard output", "Broken pipe"},
       "cannot write the trace to standard output: Broken pipe; nothing more is traced"},
      {{"t.txt", ""}, "cannot write the trace file t.txt; nothing more is traced"},
  };
  for (const auto& t : texts) EXPECT_EQ(Trace::LossText(t.loss), t.text);
}

// A disk that fills up: a small tmpfs, full but for the trace's file, in a mount namespace
// of a child's own so that nothing outside sees it.
TEST(TraceTest, AFullDiskIsTold) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const auto folder =
      std::filesystem::temp_directory_path() / ("nxr4-trace-full-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The child's exit code carries the result: 0 as expected, 1 or 2 for a wrong report, 10 when
  // the mounts cannot be set up, which skips the test.
  const int status = testsupport::InFork(
      [&] {
        if (::unshare(CLONE_NEWNS) != 0) return 10;
        // Without private propagation the tmpfs could also appear in the namespace outside, where
        // mounts are often shared.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 10;
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0) return 10;
        {
          std::ofstream fill(folder / "fill", std::ios::binary);
          const std::string block(4096, 'x');
          // Up to eight blocks of 4096 bytes are 32 KiB, twice what the tmpfs holds, so it is full
          // before the trace starts. The flush after each block makes the failure show in fill and
          // ends the loop.
          for (int i = 0; i < 8 && fill; ++i) fill << block << std::flush;
        }
        const Written w = WriteThree((folder / "trace.txt").string());
        if (w.told != 1 || !w.lost) return 1;
        return w.lost->cause == "No space left on device" ? 0 : 2;
      },
      std::chrono::seconds(20));
  // The tmpfs went away with the child's namespace, so only the plain folder is left to remove
  // here.
  std::filesystem::remove_all(folder);
  if (status == 10) GTEST_SKIP() << "no mount namespace for a tmpfs here";
  EXPECT_EQ(status, 0) << "1: not told once; 2: another cause; -1: it did not end";
}

}  // namespace
}  // namespace nxr4
