#pragma once

#include "Record.h"

namespace benchrecord {

// A record like the window writes, cycling through the operations and both results.
record::Record Sample(int i);

}  // namespace benchrecord
