/*
 * Builds two of the program's console texts, the option list and the version line, each a complete
 * string ending in a newline; the calibration record's path is passed in, not looked up here.
 */
#include "CommandLine.h"

#include "Version.h"

namespace app {

std::string OptionsText(const std::string& recordPath) {
  return "  --no-record    do not add this run's operations to the calibration record\n"
         "                 (" +
         recordPath +
         ")\n"
         "  --trace FILE   write every command line sent and every byte received to FILE,\n"
         "                 with milliseconds since start ('-' for standard error)\n"
         "  -h, --help     print this help and end\n"
         "  -v, --version  print the version and end\n";
}

std::string VersionText() {
  return std::string("nxr4cal ") + nxr4::kVersion + "\n";
}

}  // namespace app
