#pragma once

#include <string>

#include "SerialDrv.h"

namespace ctl {

// Why a port on a device server would not open, in English, naming its URL; empty when the
// failure was not one of those.
std::string NetFailureText(const TSerialDriver::TOpenFailure& failure);

}  // namespace ctl
