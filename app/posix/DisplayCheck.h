#pragma once

#include <optional>
#include <string>

// Whether the window can be shown at all, asked before Qt is, which would abort.
namespace app {

// Nothing when a display is there (or the platform needs none), else one line for
// standard error: "nxr4cal: no display; ...", with what to do. platform and display are
// Qt's -platform and -display options, empty when not given.
std::optional<std::string> NoDisplay(const std::string& platform, const std::string& display);

}  // namespace app
