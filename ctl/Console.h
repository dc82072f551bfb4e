#pragma once

#include <string>
#include <vector>

namespace ctl {

// Before anything is printed: the console shows UTF-8 (Japanese unit texts, file names).
void PrepareConsole();

// The command line's arguments after the program's name, in UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

// Whether standard output is a terminal that shows a progress line.
bool OutputIsTerminal();

}  // namespace ctl
