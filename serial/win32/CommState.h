#pragma once

#include <windows.h>

#include "LineSettings.h"

namespace serialport {

// The device control block for the settings: every field not named by them is 0.
DCB CommStateOf(const LineSettings& settings);

}  // namespace serialport
