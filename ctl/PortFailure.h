#pragma once

#include <string>

#include "SerialDrv.h"

namespace ctl {

// Why a port would not open and what to do about it, in English, from the facts the driver
// kept about its last failed Connect. Empty when it did not fail.
std::string PortFailureText(const TSerialDriver::TOpenFailure& failure);

// Whether another program holds the port: a probe leaves such a port alone.
bool PortWasHeld(const TSerialDriver::TOpenFailure& failure);

}  // namespace ctl
