#pragma once

// The port back end of this build: a comm handle.
#include "WinPort.h"

namespace serialport {
using Port = WinPort;
}
