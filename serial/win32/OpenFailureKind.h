#pragma once

// What a failed Connect on Windows comes to, for the programs that put it into words
// (nxr4ctl in English, the window in the user's language): one reading of the system's
// error codes for both.
#include <windows.h>

#include <string>

#include "PortMap.h"
#include "SerialDrv.h"
#include "Utf16.h"

namespace serialport {

enum class OpenFailureKind {
  None,             // the last Connect did not fail
  NoSuchPort,       // no device of that name
  Held,             // another program has it open (a COM port is one program's at a time)
  AccessDenied,     // what Windows says for a held port, and for one the user may not open
  Gone,             // the adapter was pulled out, or its driver gave up on it
  NotSerial,        // a folder, or it opened but is a file, a printer or a console
  SettingsRefused,  // the driver does not do that speed or frame; Error may say why
  Other,            // the system's words are all there is (Error 0: not even those)
};

inline bool MeansAdapterGone(int error) {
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

// error: Windows' error code, as TOpenFailure keeps it.
inline OpenFailureKind KindOf(TSerialDriver::TOpenFailure::TStage stage, int error) {
  using Failure = TSerialDriver::TOpenFailure;
  const int e = error;
  switch (stage) {
    case Failure::osNone:
      return OpenFailureKind::None;
    case Failure::osOpen:
      if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
        return OpenFailureKind::NoSuchPort;
      if (e == ERROR_SHARING_VIOLATION) return OpenFailureKind::Held;
      if (e == ERROR_DIRECTORY) return OpenFailureKind::NotSerial;  // a folder
      if (e == ERROR_ACCESS_DENIED) return OpenFailureKind::AccessDenied;
      if (MeansAdapterGone(e)) return OpenFailureKind::Gone;
      return OpenFailureKind::Other;
    case Failure::osSettings:
      switch (e) {
        case ERROR_INVALID_FUNCTION:
        case ERROR_INVALID_HANDLE:
        case ERROR_NOT_SUPPORTED:
          return OpenFailureKind::NotSerial;
        default:
          return MeansAdapterGone(e) ? OpenFailureKind::Gone : OpenFailureKind::SettingsRefused;
      }
  }
  return OpenFailureKind::Other;
}

inline OpenFailureKind KindOf(const TSerialDriver::TOpenFailure& failure) {
  return KindOf(failure.Stage, failure.Error);
}

// COM7 rather than \\.\COM7: the name Device Manager shows. Another device path is named
// as it was given.
inline std::string PortNameOf(const std::string& device) {
  const auto n = portmap::ComNumber(device);
  return n ? "COM" + std::to_string(*n) : device;
}

// The system's words in English, with the number to search for.
inline std::string ErrorWords(int error) {
  const std::string words = nxr4::SystemWords(static_cast<DWORD>(error));
  const std::string number = "error " + std::to_string(error);
  return words == number ? number : number + ": " + words;
}

}  // namespace serialport
