/*
 * Converts through localtime_s, which returns zero on success, hence the comparison.
 */
#include "LocalTime.h"

namespace record {

bool ToLocal(std::time_t seconds, std::tm& local) {
  return ::localtime_s(&local, &seconds) == 0;
}

}  // namespace record
