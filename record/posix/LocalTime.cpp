/*
 * Converts through localtime_r, which fills the caller's struct, not shared storage.
 */
#include "LocalTime.h"

namespace record {

bool ToLocal(std::time_t seconds, std::tm& local) {
  return ::localtime_r(&seconds, &local) != nullptr;
}

}  // namespace record
