#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SerialDrv.h"

// What went wrong with a port that would not open, and what the user can do about it, in
// one line for the status line: the device path, the reason, and the remedy.
struct PortProblem {
  TSerialDriver::TOpenFailure::TStage stage = TSerialDriver::TOpenFailure::osNone;
  std::string device;      // the path the port name resolved to
  std::string linkTarget;  // where device points when it is a symbolic link, else empty
  int error = 0;           // errno; 0 when the system gave no reason
  std::vector<serialport::PortHolder> holders{};     // the programs that had it open
  std::optional<serialport::DeviceAccess> access{};  // the node it leads to, who may open it
  // For a port on a device server (device is then its URL): what went wrong, and the
  // resolver's, the system's or the server's words for it.
  serialport::NetProblem net = serialport::NetProblem::None;
  std::string netWords{};
};

std::string PortProblemText(const PortProblem& problem);
// The part of it for a port on a device server (net set), the same on every system.
std::string NetProblemText(const PortProblem& problem);

// The driver's last failed Connect, its paths under the home folder shown as ~/.
PortProblem PortProblemOf(const TSerialDriver& driver);
