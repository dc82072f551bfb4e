#pragma once

#include "LineTrace.h"

namespace sim {

using nxr4::Escape;
using nxr4::Trace;
using nxr4::TraceLine;

}  // namespace sim
