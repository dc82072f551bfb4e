#pragma once

#include <string>

namespace app {

enum class ShownIn { Output, Console, Box };

// A text of the window program where its console would be: here always a message box.
ShownIn ShowText(const std::string& text, const std::string& caption);

}  // namespace app
