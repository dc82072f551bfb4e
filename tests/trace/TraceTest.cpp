/*
 * Checks the trace at two levels: the escaping of single strings, and the whole text of a file
 * written through Received, Sent and Note.
 */
#include "LineTrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace nxr4 {
namespace {

TEST(TraceTest, EscapeShowsEveryByteReadably) {
  // The string with a NUL needs its explicit length of 3; built from the literal alone it would be
  // empty.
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
    // The inner scope destroys the trace before the file is read back. Times are right-aligned in
    // nine columns.
    Trace trace(path.string());
    trace.Received(Ms(12), "U?");
    trace.Sent(Ms(13), "NXR4\r");
    trace.Note(Ms(1500), "hang-up");
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(path);
  EXPECT_EQ(text.str(),
            "       12 ms  tool  U?\\r\n"
            "       13 ms  unit  NXR4\\r\n"
            "     1500 ms  ----  hang-up\n");
}

TEST(TraceTest, UnwritableFileIsAnError) {
  EXPECT_THROW(Trace("/nonexistent/dir/trace.txt"), std::runtime_error);
}

}  // namespace
}  // namespace nxr4
