/*
 * Pins the sentence that PortFailureText makes of a failed port open, comparing it in full against
 * tables of failures and expected texts. Fact and Access put each failure together by hand, so the
 * tests open no device and need no special permissions. Every row is a call of its own, with no
 * state shared between rows. The first table covers the causes and their advice; the second sends
 * control characters through the same function and expects them back in visible form.
 */
#include "PortFailure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ctl {
namespace {

using Failure = TSerialDriver::TOpenFailure;

// The trailing facts default to empty, so a row names just what its cause needs. Net has no
// parameter here; a row about a network address sets it on the result.
Failure Fact(Failure::TStage stage, const std::string& device, int error,
             std::vector<serialport::PortHolder> holders = {}, std::string linkTarget = {},
             std::optional<serialport::DeviceAccess> access = {}) {
  // Filled by position: the order must follow the fields of TOpenFailure.
  return {stage, device, error, std::move(holders), std::move(linkTarget), std::move(access)};
}

// Group 0 is named root and any other number dialout. Access(20, S_IFCHR | 0660, false, true) is
// thus a dialout device whose group lists the user while the running session is not in it yet,
// which leads to the "next login" advice.
serialport::DeviceAccess Access(gid_t groupId, mode_t mode, bool inGroup, bool listed) {
  // The mode carries the file type too: S_IFCHR gives the leading c of "crw-r-----" in the
  // expected texts.
  return {"/dev/ttyUSB0", "root", groupId == 0 ? "root" : "dialout", groupId, mode,
          inGroup,        listed};
}

TEST(PortFailure, EachCauseWithWhatToDo) {
  const std::string dev = "/dev/ttyUSB0";
  const std::string entry = "/home/u/.config/nxr4cal/ports/COM5";
  const struct {
    Failure failure;
    // An owned string, since some rows are joined at run time from entry.
    std::string text;
  } cases[] = {
      {Fact(Failure::osNone, dev, 0), ""},
      {Fact(Failure::osOpen, dev, ENOENT),
       "no such device: /dev/ttyUSB0 (check the cable and the COM number)"},
      {Fact(Failure::osOpen, entry, ENOENT, {}, "/dev/ttyUSB7"),
       "the port map entry leads to a device that is not there: " + entry +
           " -> /dev/ttyUSB7 (plug the device in, or point the entry elsewhere with nxr4ctl "
           "map)"},
      {Fact(Failure::osOpen, entry, EACCES, {}, dev, Access(20, S_IFCHR | 0660, false, false)),
       "no permission to use /dev/ttyUSB0 (join the dialout group: sudo usermod -aG dialout "
       "$USER, then log in again)"},
      {Fact(Failure::osOpen, dev, EACCES, {}, {}, Access(20, S_IFCHR | 0660, false, true)),
       "no permission to use /dev/ttyUSB0 (you are in the dialout group from your next login "
       "on)"},
      // Neither a group without write access nor root's group is any help.
      {Fact(Failure::osOpen, dev, EACCES, {}, {}, Access(20, S_IFCHR | 0640, false, false)),
       "no permission to use /dev/ttyUSB0 (owner root, mode crw-r-----: ask the administrator "
       "for access)"},
      {Fact(Failure::osOpen, dev, EPERM, {}, {}, Access(0, S_IFCHR | 0660, false, false)),
       "no permission to use /dev/ttyUSB0 (owner root, mode crw-rw----: ask the administrator "
       "for access)"},
      {Fact(Failure::osOpen, dev, EACCES),
       "no permission to use /dev/ttyUSB0 (EACCES: Permission denied)"},
      {Fact(Failure::osOpen, dev, EBUSY, {{1234, "screen"}}),
       "screen (PID 1234) is using /dev/ttyUSB0 (end that program)"},
      {Fact(Failure::osOpen, dev, EBUSY, {{1234, "screen"}, {99, "minicom"}}),
       "screen (PID 1234) and 1 more is using /dev/ttyUSB0 (end that program)"},
      {Fact(Failure::osOpen, dev, EWOULDBLOCK),
       "another program is using /dev/ttyUSB0 (end that program)"},
      {Fact(Failure::osOpen, dev, EIO),
       "the device is not connected: /dev/ttyUSB0 (check the cable and the COM number)"},
      {Fact(Failure::osOpen, dev, ELOOP),
       "cannot open /dev/ttyUSB0 (ELOOP: Too many levels of symbolic links)"},
      {Fact(Failure::osSettings, "/dev/full", ENOTTY),
       "not a serial port: /dev/full (check the COM number)"},
      // No terminal at all: nobody who holds it holds a port, so nobody is named.
      {Fact(Failure::osOpen, "/dev/null", ENOTTY, {{1, "systemd"}, {99, "bash"}}),
       "not a serial port: /dev/null (check the COM number)"},
      {Fact(Failure::osOpen, entry, ENOTTY, {}, "/home/u/notes.txt"),
       "not a serial port: " + entry + " (check the COM number)"},
      {Fact(Failure::osOpen, "/tmp", EISDIR), "not a serial port: /tmp (check the COM number)"},
      {Fact(Failure::osSettings, dev, 0),
       "/dev/ttyUSB0 does not take the line settings (try another speed)"},
  };
  // EXPECT rather than ASSERT, so one wrong text does not hide the rows after it.
  for (const auto& c : cases) EXPECT_EQ(PortFailureText(c.failure), c.text);
}

// Program names, link targets and URLs come from outside: what would act on a terminal
// is shown escaped.
TEST(PortFailure, WhatCameFromOutsideReachesTheTerminalEscaped) {
  const std::string entry = "/home/u/.config/nxr4cal/ports/COM5";
  // A hex escape swallows every hex digit after it. These end where they should because h and [
  // are not hex digits; a host starting with a to f would need the literal split in two.
  Failure url = Fact(Failure::osOpen, "tcp://\xE2\x80\xAEhost\x1B[2J:4001", 0);
  // The error number is 0 here, so Net carries the cause.
  url.Net = serialport::NetProblem::BadName;
  const struct {
    Failure failure;
    std::string text;
  } cases[] = {
      {Fact(Failure::osOpen, "/dev/ttyUSB0", EBUSY, {{42, "\x1B]0;owned\x07"}}),
       "\\x1B]0;owned\\x07 (PID 42) is using /dev/ttyUSB0 (end that program)"},
      {Fact(Failure::osOpen, entry, ENOENT, {}, "/dev/tty\x1B[1A\r"),
       "the port map entry leads to a device that is not there: " + entry +
           " -> /dev/tty\\x1B[1A\\x0D (plug the device in, or point the entry elsewhere with "
           "nxr4ctl map)"},
      {url,
       "'tcp://\\u202Ehost\\x1B[2J:4001' is not a network port (write rfc2217://HOST:PORT or "
       "tcp://HOST:PORT, an IPv6 address in brackets: rfc2217://[::1]:4001)"},
      {Fact(Failure::osOpen, "/dev/ttyUSB0", ENOENT),
       "no such device: /dev/ttyUSB0 (check the cable and the COM number)"},
  };
  // The last row is a plain path and must come through unchanged, so that escaping touches nothing
  // harmless.
  for (const auto& c : cases) EXPECT_EQ(PortFailureText(c.failure), c.text);
}

}  // namespace
}  // namespace ctl
