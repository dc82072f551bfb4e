#pragma once

#include <string>

namespace app {

enum class ShownIn { Output, Console, Box };  // Box: a message box

// Shows a text (UTF-8) of a window program that has no console of its own, such as its
// --help: on its standard output when that leads somewhere (a file, a pipe), else on the
// console of the program that started it, else in a message box with that caption.
ShownIn ShowText(const std::string& text, const std::string& caption);

}  // namespace app
