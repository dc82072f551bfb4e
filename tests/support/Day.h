#pragma once

#include <string>

namespace testsupport {

// Today's local date moved by days, YYYY-MM-DD: the dates a register or a due list shows.
std::string Day(int days);

}  // namespace testsupport
