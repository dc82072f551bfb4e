#pragma once

#include <string>

namespace ctl {

std::string HelpText();

}  // namespace ctl
