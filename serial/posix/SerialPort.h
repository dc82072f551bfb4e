#pragma once

// The local port back end of this build: a termios descriptor.
#include "PosixPort.h"

namespace serialport {
using LocalPort = PosixPort;
}
