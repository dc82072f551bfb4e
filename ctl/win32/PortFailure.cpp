#include "PortFailure.h"

#include <windows.h>

#include "NetFailure.h"
#include "PortMap.h"
#include "Utf16.h"

namespace ctl {

namespace {

using Failure = TSerialDriver::TOpenFailure;

// COM7 rather than \\.\COM7: the name Device Manager shows.
std::string PortName(const std::string& device) {
  const auto n = portmap::ComNumber(device);
  return n ? "COM" + std::to_string(*n) : device;
}

std::string SystemWords(int error) {
  const std::string words = nxr4::SystemWords(static_cast<DWORD>(error));
  const std::string number = "error " + std::to_string(error);
  return words == number ? number : number + ": " + words;
}

bool NotThere(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The adapter was pulled out, or its driver gave up on it.
bool Gone(int error) {
  switch (error) {
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_BAD_COMMAND:
    case ERROR_OPERATION_ABORTED:
      return true;
    default:
      return false;
  }
}

std::string NotConnected(const std::string& port) {
  return "the device is not connected: " + port +
         " (plug the adapter in again, and check the COM number in Device Manager)";
}

std::string OpenText(const Failure& f) {
  const std::string port = PortName(f.Device);
  if (NotThere(f.Error))
    return "no such device: " + port + " (check the cable, and the COM number in Device Manager)";
  // A COM port is opened by one program at a time; Windows does not say by which.
  if (f.Error == ERROR_ACCESS_DENIED || f.Error == ERROR_SHARING_VIOLATION)
    return "another program is using " + port + " (end that program)";
  if (Gone(f.Error)) return NotConnected(port);
  if (f.Error == 0) return "cannot open " + port;
  return "cannot open " + port + " (" + SystemWords(f.Error) + ")";
}

std::string SettingsText(const Failure& f) {
  const std::string port = PortName(f.Device);
  switch (f.Error) {
    // What a file, a printer or a console answers to a serial port's requests.
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_HANDLE:
    case ERROR_NOT_SUPPORTED:
      return "not a serial port: " + port + " (check the COM number)";
    // A speed or a frame the driver does not do.
    case 0:
    case ERROR_INVALID_PARAMETER:
      return port + " does not take the line settings (try another speed)";
    default:
      if (Gone(f.Error)) return NotConnected(port);
      return port + " does not take the line settings (" + SystemWords(f.Error) + ")";
  }
}

}  // namespace

std::string PortFailureText(const Failure& failure) {
  if (failure.Net != serialport::NetProblem::None) return NetFailureText(failure);
  switch (failure.Stage) {
    case Failure::osOpen:
      return OpenText(failure);
    case Failure::osSettings:
      return SettingsText(failure);
    case Failure::osNone:
      break;
  }
  return {};
}

bool PortWasHeld(const TSerialDriver::TOpenFailure& failure) {
  if (failure.Net != serialport::NetProblem::None)
    return failure.Net == serialport::NetProblem::InUse;
  return failure.Stage == TSerialDriver::TOpenFailure::osOpen &&
         (failure.Error == ERROR_ACCESS_DENIED);
}

}  // namespace ctl
