/*
 * Turns the program's arguments into a CommandLine and composes the --help text. The parser walks
 * the list once, and the first argument it cannot accept ends it with the Usage action and an
 * error. Help and version are only noted on the way, so a bad argument after --help still gives
 * Usage.
 */
#include "CommandLine.h"

namespace app {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // front() needs a non-empty list, hence the fallback name.
  line.qtArguments.push_back(arguments.empty() ? "nxr4cal" : arguments.front());
  bool help = false;
  bool version = false;
  auto usage = [&line](std::string error) {
    line.action = CommandLine::Action::Usage;
    line.error = std::move(error);
    return line;
  };
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "--help") {
      help = true;
    } else if (argument == "-v" || argument == "--version") {
      version = true;
    } else if (argument == "--no-record") {
      line.record = false;
    } else if (argument == "--trace" || argument.rfind("--trace=", 0) == 0) {
      if (argument == "--trace") {
        if (i + 1 == arguments.size()) return usage("missing value after '--trace'.");
        // Takes the next argument whatever it looks like: "--trace --help" traces to "--help".
        line.trace = arguments[++i];
      } else {
        // Skips the 8 characters of "--trace="; nothing after them leaves an empty name, refused
        // below.
        line.trace = argument.substr(8);
      }
      if (line.trace.empty()) return usage("--trace needs a file name ('-' for standard error)");
    } else if (argument.size() > 1 && argument[0] == '-') {
      return usage("Unknown option '" + argument + "'.");
    } else {
      return usage("unexpected argument '" + argument + "'");
    }
  }
  // Help wins over version in either order.
  if (help) {
    line.action = CommandLine::Action::Help;
  } else if (version) {
    line.action = CommandLine::Action::Version;
  }
  return line;
}

std::string HelpText(const std::string& recordPath) {
  return "Usage: nxr4cal [OPTION]...\n"
         "Sets up and calibrates an NXR4 load-measuring unit over a serial port.\n"
         "\n" +
         OptionsText(recordPath) +
         "\n"
         "COMn is the Windows port of that number, as Device Manager lists it under\n"
         "\"Ports (COM & LPT)\". Only one copy runs in a Windows session.\n";
}

}  // namespace app
