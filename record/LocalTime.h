#pragma once

#include <ctime>

namespace record {

// The local date and time of a moment, thread-safe; false when the system has none for it.
bool ToLocal(std::time_t seconds, std::tm& local);

}  // namespace record
