#include "PortFailure.h"

#include <windows.h>

#include "NetFailure.h"
#include "OpenFailureKind.h"
#include "TerminalText.h"

namespace ctl {

namespace {

using Failure = TSerialDriver::TOpenFailure;

std::string NotConnected(const std::string& port) {
  return "the device is not connected: " + port +
         " (plug the adapter in again, and check the COM number in Device Manager)";
}

}  // namespace

namespace {

std::string PortFailureWords(const Failure& failure) {
  if (failure.Net != serialport::NetProblem::None) return NetFailureText(failure);
  using serialport::OpenFailureKind;
  const std::string port = serialport::PortNameOf(failure.Device);
  switch (serialport::KindOf(failure)) {
    case OpenFailureKind::None:
      return {};
    case OpenFailureKind::NoSuchPort:
      return "no such device: " + port + " (check the cable, and the COM number in Device Manager)";
    // A COM port is opened by one program at a time; Windows does not say by which.
    case OpenFailureKind::Held:
    case OpenFailureKind::AccessDenied:
      return "another program is using " + port + " (end that program)";
    case OpenFailureKind::Gone:
      return NotConnected(port);
    case OpenFailureKind::NotSerial:
      return "not a serial port: " + port + " (check the COM number)";
    case OpenFailureKind::SettingsRefused:
      // A speed or a frame the driver does not do.
      if (failure.Error == 0 || failure.Error == ERROR_INVALID_PARAMETER)
        return port + " does not take the line settings (try another speed)";
      return port + " does not take the line settings (" + serialport::ErrorWords(failure.Error) +
             ")";
    case OpenFailureKind::Other:
      break;
  }
  // Only an open fails for another reason.
  if (failure.Error == 0) return "cannot open " + port;
  return "cannot open " + port + " (" + serialport::ErrorWords(failure.Error) + ")";
}

}  // namespace

// Paths, link targets, program names and a server's words came from outside and reach a
// terminal.
std::string PortFailureText(const TSerialDriver::TOpenFailure& failure) {
  return record::TerminalText(PortFailureWords(failure));
}

bool PortWasHeld(const TSerialDriver::TOpenFailure& failure) {
  return failure.Stage == TSerialDriver::TOpenFailure::osOpen &&
         (failure.Error == ERROR_ACCESS_DENIED);
}

}  // namespace ctl
