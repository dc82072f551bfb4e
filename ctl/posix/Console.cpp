// A Linux terminal takes UTF-8 as it comes, and arguments arrive as the user's bytes.
#include "Console.h"

#include <unistd.h>

namespace ctl {

void PrepareConsole() {}

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool OutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace ctl
