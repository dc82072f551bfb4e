/*
 * Checks the sentence PortFailureText builds from a failed port open, given the stage, the device
 * path and the Windows error code. The first test compares whole texts for the known causes. The
 * second checks only the frame of the text and the shape of the system's words inside it, since
 * those words come from Windows.
 */
#include "PortFailure.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Utf16.h"

namespace ctl {
namespace {

using Failure = TSerialDriver::TOpenFailure;

// The default path has the device prefix, while the expected texts say plain COM7, so rows using
// it also check that the prefix is dropped.
Failure Fact(Failure::TStage stage, int error, const std::string& device = R"(\\.\COM7)") {
  Failure f;
  f.Stage = stage;
  f.Device = device;
  f.Error = error;
  return f;
}

TEST(PortFailure, EachCauseWithWhatToDoOnWindows) {
  const std::string noSuchPort =
      "no such device: COM7 (check the cable, and the COM number in Device Manager)";
  const std::string held = "another program is using COM7 (end that program)";
  const std::string gone =
      "the device is not connected: COM7 (plug the adapter in again, and check the COM number "
      "in Device Manager)";
  const std::string notSerial = "not a serial port: COM7 (check the COM number)";
  const std::string refused = "COM7 does not take the line settings (try another speed)";
  // Stage and code together choose the text: ERROR_GEN_FAILURE reads the same at both stages,
  // ERROR_ACCESS_DENIED does not. Code 0 gives a sentence without an error number, and osNone
  // gives an empty text.
  const struct {
    Failure failure;
    std::string text;
  } cases[] = {
      {Fact(Failure::osNone, 0), ""},
      {Fact(Failure::osOpen, ERROR_FILE_NOT_FOUND), noSuchPort},
      {Fact(Failure::osOpen, ERROR_PATH_NOT_FOUND), noSuchPort},
      {Fact(Failure::osOpen, ERROR_ACCESS_DENIED), held},
      {Fact(Failure::osOpen, ERROR_SHARING_VIOLATION), held},
      {Fact(Failure::osOpen, ERROR_DEVICE_REMOVED), gone},
      {Fact(Failure::osOpen, ERROR_DEVICE_NOT_CONNECTED), gone},
      {Fact(Failure::osOpen, ERROR_GEN_FAILURE), gone},
      {Fact(Failure::osOpen, ERROR_BAD_COMMAND), gone},
      {Fact(Failure::osOpen, ERROR_OPERATION_ABORTED), gone},
      {Fact(Failure::osOpen, 0), "cannot open COM7"},
      {Fact(Failure::osSettings, ERROR_INVALID_FUNCTION), notSerial},
      {Fact(Failure::osSettings, ERROR_INVALID_HANDLE), notSerial},
      {Fact(Failure::osSettings, ERROR_NOT_SUPPORTED), notSerial},
      {Fact(Failure::osSettings, ERROR_INVALID_PARAMETER), refused},
      {Fact(Failure::osSettings, 0), refused},
      {Fact(Failure::osSettings, ERROR_GEN_FAILURE), gone},
      // The same error means another thing at the other stage.
      {Fact(Failure::osSettings, ERROR_ACCESS_DENIED),
       "COM7 does not take the line settings (error 5: " + nxr4::SystemWords(5) + ")"},
      {Fact(Failure::osOpen, ERROR_INVALID_FUNCTION),
       "cannot open COM7 (error 1: " + nxr4::SystemWords(1) + ")"},
      // A device path that is no COM name is named as it was given.
      {Fact(Failure::osOpen, ERROR_FILE_NOT_FOUND, R"(\\.\CNCA0)"),
       R"(no such device: \\.\CNCA0 (check the cable, and the COM number in Device Manager))"},
      {Fact(Failure::osOpen, ERROR_ACCESS_DENIED, R"(\\.\COM12)"),
       "another program is using COM12 (end that program)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PortFailureText(c.failure), c.text) << c.failure.Stage << " " << c.failure.Error;
}

TEST(PortFailure, AnyOtherCauseInTheSystemsWordsWithItsNumber) {
  // ERROR_INVALID_NAME: a device path with a character Windows does not take.
  const std::string text = PortFailureText(Fact(Failure::osOpen, ERROR_INVALID_NAME));
  // This must be an ASSERT: substr below throws if the text is shorter than 29 characters. The
  // prefix is exactly 29 long, 17 up to the bracket and 12 for "(error 123: ", and 30 also counts
  // the closing bracket.
  ASSERT_TRUE(text.starts_with("cannot open COM7 (error 123: ")) << text;
  EXPECT_TRUE(text.ends_with(")")) << text;
  // The system's own sentence, one line, not the number again.
  const std::string words = text.substr(29, text.size() - 30);
  EXPECT_GT(words.size(), 5u) << text;
  // Windows ends its message texts with a line break, which must not reach the middle of this
  // sentence.
  EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_EQ(words.find("123"), std::string::npos) << text;
}

}  // namespace
}  // namespace ctl
