/*
 * Turns the driver's facts about a failed open into one English sentence, mostly with advice in
 * brackets. The stage picks the function: OpenText for a port that could not be opened,
 * SettingsText for one that opened but refused the line settings. Within each, the errno value
 * picks the wording, and SystemWords covers values without a sentence of their own.
 */
#include "PortFailure.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ctl {

namespace {

// strerrorname_np returns null for a number it does not know; the description then stands alone.
// ENOSPC gives "ENOSPC: No space left on device".
std::string SystemWords(int error) {
  const char* name = ::strerrorname_np(error);
  return (name != nullptr ? std::string(name) + ": " : std::string()) + std::strerror(error);
}

// Names the first holder and counts the rest: three holders give "name (PID 41) and 2 more".
std::string Holder(const TSerialDriver::TOpenFailure& f) {
  if (f.Holders.empty()) return "another program";
  const auto& first = f.Holders.front();
  std::string who = first.name + " (PID " + std::to_string(first.pid) + ")";
  if (f.Holders.size() > 1) who += " and " + std::to_string(f.Holders.size() - 1) + " more";
  return who;
}

std::string OpenText(const TSerialDriver::TOpenFailure& f) {
  const std::string& dev = f.Device;
  switch (f.Error) {
    case ENOENT: {
      std::error_code ec;
      // ENOENT also comes from a link whose target is gone. is_symlink looks at the link itself,
      // which tells that case from a missing name.
      if (std::filesystem::is_symlink(dev, ec)) {
        const auto target = std::filesystem::read_symlink(dev, ec).string();
        return "the port map entry leads to a device that is not there: " + dev + " -> " + target +
               " (plug the device in, or point the entry elsewhere with nxr4ctl map)";
      }
      return "no such device: " + dev + " (check the cable and the COM number)";
    }
    case EACCES:
    case EPERM:
      return "no permission to use " + dev +
             " (join the dialout group: sudo usermod -aG dialout $USER, then log in again)";
    case EBUSY:
    case EWOULDBLOCK:
      return Holder(f) + " is using " + dev + " (end that program)";
    case ENXIO:
    case ENODEV:
    case EIO:
      return "the device is not connected: " + dev + " (check the cable and the COM number)";
    // No error number was kept, so there is no system text to add.
    case 0:
      return "cannot open " + dev;
    default:
      return "cannot open " + dev + " (" + SystemWords(f.Error) + ")";
  }
}

std::string SettingsText(const TSerialDriver::TOpenFailure& f) {
  if (f.Error == ENOTTY) return "not a serial port: " + f.Device + " (check the COM number)";
  if (f.Error == 0) return f.Device + " does not take the line settings (try another speed)";
  return f.Device + " does not take the line settings (" + SystemWords(f.Error) + ")";
}

}  // namespace

std::string PortFailureText(const TSerialDriver::TOpenFailure& failure) {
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

}  // namespace ctl
