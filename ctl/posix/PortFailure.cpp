/*
 * Turns a failed open of a port into one sentence for the user, mostly with a remedy in brackets.
 * PortFailureText takes its words from PortFailureWords, which lets a network problem go first and
 * otherwise picks OpenText or SettingsText by the stage that failed; TerminalText comes last, so
 * it covers every branch. PortWasHeld reads the same failure in the same order, but answers only
 * whether somebody else had the port.
 */
#include "PortFailure.h"

#include "NetFailure.h"
#include "TerminalText.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ctl {

namespace {

// strerrorname_np returns null for a number it has no name for, and a std::string must not be made
// from null; then strerror's text stands alone. EACCES becomes "EACCES: " and the text.
std::string SystemWords(int error) {
  const char* name = ::strerrorname_np(error);
  return (name != nullptr ? std::string(name) + ": " : std::string()) + std::strerror(error);
}

std::string Holder(const TSerialDriver::TOpenFailure& f) {
  if (f.Holders.empty()) return "another program";
  // Only the first holder is named: with three, the text ends in "and 2 more".
  const auto& first = f.Holders.front();
  std::string who = first.name + " (PID " + std::to_string(first.pid) + ")";
  if (f.Holders.size() > 1) who += " and " + std::to_string(f.Holders.size() - 1) + " more";
  return who;
}

// As ls -l shows it: crw-rw----.
std::string ModeText(mode_t mode) {
  std::string text = S_ISCHR(mode) ? "c" : S_ISBLK(mode) ? "b" : S_ISDIR(mode) ? "d" : "-";
  const char letters[] = "rwxrwxrwx";
  // 0400 is the owner's read bit, and each shift moves one letter to the right: mode 0660 gives
  // rw-rw----.
  for (int bit = 0; bit < 9; ++bit) text += (mode & (0400u >> bit)) ? letters[bit] : '-';
  return text;
}

// The device node is named, not the port map entry: its group and mode are what the remedy
// is about. A group helps only where it may read and write, and root's never does.
std::string NoPermission(const TSerialDriver::TOpenFailure& f) {
  // Without the facts about the node there is no group or mode to advise on, so the system's own
  // words are given.
  if (!f.Access) return "no permission to use " + f.Device + " (" + SystemWords(f.Error) + ")";
  const auto& a = *f.Access;
  const std::string cause = "no permission to use " + a.path;
  const bool groupMayUse = a.groupId != 0 && (a.mode & S_IRGRP) && (a.mode & S_IWGRP);
  // Listed in the group but not yet running with it: a process keeps the groups of its login. This
  // test must precede the next one, which would tell such a user to join again.
  if (groupMayUse && !a.inGroup && a.listedInGroup)
    return cause + " (you are in the " + a.group + " group from your next login on)";
  if (groupMayUse && !a.inGroup)
    return cause + " (join the " + a.group + " group: sudo usermod -aG " + a.group +
           " $USER, then log in again)";
  // Also reached by a user already in a group that may read and write, for whom joining would
  // change nothing.
  return cause + " (owner " + a.owner + ", mode " + ModeText(a.mode) +
         ": ask the administrator for access)";
}

std::string NotSerial(const TSerialDriver::TOpenFailure& f) {
  return "not a serial port: " + f.Device + " (check the COM number)";
}

std::string OpenText(const TSerialDriver::TOpenFailure& f) {
  const std::string& dev = f.Device;
  switch (f.Error) {
    case ENOENT:
      // A link target means the name was found and what it points at was not, so the advice is
      // about the entry and not the cable alone.
      if (!f.LinkTarget.empty()) {
        return "the port map entry leads to a device that is not there: " + dev + " -> " +
               f.LinkTarget +
               " (plug the device in, or point the entry elsewhere with nxr4ctl map)";
      }
      return "no such device: " + dev + " (check the cable and the COM number)";
    case EACCES:
    case EPERM:
      return NoPermission(f);
    case EBUSY:
    case EWOULDBLOCK:
      return Holder(f) + " is using " + dev + " (end that program)";
    case ENXIO:
    case ENODEV:
    case EIO:
      return "the device is not connected: " + dev + " (check the cable and the COM number)";
    case ENOTTY:  // a file, /dev/null, a pipe
    case EISDIR:
      return NotSerial(f);
    // Zero is no error to quote: strerror would add a word of success to a failure.
    case 0:
      return "cannot open " + dev;
    default:
      return "cannot open " + dev + " (" + SystemWords(f.Error) + ")";
  }
}

std::string SettingsText(const TSerialDriver::TOpenFailure& f) {
  // ENOTTY here means the open went through but the thing opened takes no terminal settings, so
  // another speed would not help.
  if (f.Error == ENOTTY) return NotSerial(f);
  if (f.Error == 0) return f.Device + " does not take the line settings (try another speed)";
  return f.Device + " does not take the line settings (" + SystemWords(f.Error) + ")";
}

}  // namespace

namespace {

std::string PortFailureWords(const TSerialDriver::TOpenFailure& failure) {
  // Stage and Error are not looked at once Net is set.
  if (failure.Net != serialport::NetProblem::None) return NetFailureText(failure);
  switch (failure.Stage) {
    case TSerialDriver::TOpenFailure::osOpen:
      return OpenText(failure);
    case TSerialDriver::TOpenFailure::osSettings:
      return SettingsText(failure);
    case TSerialDriver::TOpenFailure::osNone:
      break;
  }
  return {};
}

}  // namespace

// Paths, link targets, program names and a server's words came from outside and reach a
// terminal.
std::string PortFailureText(const TSerialDriver::TOpenFailure& failure) {
  return record::TerminalText(PortFailureWords(failure));
}

bool PortWasHeld(const TSerialDriver::TOpenFailure& failure) {
  // For a network port InUse alone decides. Below, the two error numbers are those OpenText words
  // as "is using"; keep both places in step.
  if (failure.Net != serialport::NetProblem::None)
    return failure.Net == serialport::NetProblem::InUse;
  return failure.Stage == TSerialDriver::TOpenFailure::osOpen &&
         (failure.Error == EBUSY || failure.Error == EWOULDBLOCK);
}

}  // namespace ctl
