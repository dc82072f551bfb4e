#include "PortFailure.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace ctl {
namespace {

using Failure = TSerialDriver::TOpenFailure;

TEST(PortFailure, EachCauseWithWhatToDo) {
  namespace fs = std::filesystem;
  const fs::path link = fs::temp_directory_path() / ("nxr4ctl-COM5-" + std::to_string(::getpid()));
  fs::remove(link);
  fs::create_symlink("/dev/ttyUSB7", link);
  const struct {
    Failure failure;
    std::string text;
  } cases[] = {
      {{Failure::osNone, "/dev/ttyUSB0", 0, {}}, ""},
      {{Failure::osOpen, "/dev/ttyUSB0", ENOENT, {}},
       "no such device: /dev/ttyUSB0 (check the cable and the COM number)"},
      {{Failure::osOpen, link.string(), ENOENT, {}},
       "the port map entry leads to a device that is not there: " + link.string() +
           " -> /dev/ttyUSB7 (plug the device in, or point the entry elsewhere with nxr4ctl "
           "map)"},
      {{Failure::osOpen, "/dev/ttyUSB0", EACCES, {}},
       "no permission to use /dev/ttyUSB0 (join the dialout group: sudo usermod -aG dialout "
       "$USER, then log in again)"},
      {{Failure::osOpen, "/dev/ttyUSB0", EBUSY, {{1234, "screen"}}},
       "screen (PID 1234) is using /dev/ttyUSB0 (end that program)"},
      {{Failure::osOpen, "/dev/ttyUSB0", EBUSY, {{1234, "screen"}, {99, "minicom"}}},
       "screen (PID 1234) and 1 more is using /dev/ttyUSB0 (end that program)"},
      {{Failure::osOpen, "/dev/ttyUSB0", EWOULDBLOCK, {}},
       "another program is using /dev/ttyUSB0 (end that program)"},
      {{Failure::osOpen, "/dev/ttyUSB0", EIO, {}},
       "the device is not connected: /dev/ttyUSB0 (check the cable and the COM number)"},
      {{Failure::osOpen, "/dev/ttyUSB0", ELOOP, {}},
       "cannot open /dev/ttyUSB0 (ELOOP: Too many levels of symbolic links)"},
      {{Failure::osSettings, "/dev/full", ENOTTY, {}},
       "not a serial port: /dev/full (check the COM number)"},
      {{Failure::osSettings, "/dev/ttyUSB0", 0, {}},
       "/dev/ttyUSB0 does not take the line settings (try another speed)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PortFailureText(c.failure), c.text);
  fs::remove(link);
}

}  // namespace
}  // namespace ctl
