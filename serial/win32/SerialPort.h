#pragma once

// The local port back end of this build: a comm handle.
#include "WinPort.h"

namespace serialport {
using LocalPort = WinPort;
}
