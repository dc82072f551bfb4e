#pragma once

// The port back end of this build: a termios descriptor.
#include "PosixPort.h"

namespace serialport {
using Port = PosixPort;
}
