#pragma once

#include <string>

namespace simtest {

// The running test's "Suite-Name", fit for a file name: a parameterised test's '/'
// becomes '-', so its folder is one folder that the clean-up removes.
std::string TestName();

}  // namespace simtest
