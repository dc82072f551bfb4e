#pragma once

#include <string>
#include <vector>

// The window's own options, taken before the application object exists; Qt's own
// (-platform, -display, -style, -geometry, ...) are handed on to it.
namespace app {

struct CommandLine {
  enum class Action { Run, Help, Version, Usage };
  Action action = Action::Run;
  std::string error;  // Usage: what was wrong
  bool record = true;
  std::string trace;  // empty: none; "-": standard error
  // Program name and Qt's options, for the application object.
  std::vector<std::string> qtArguments;
  std::string platform;  // -platform, when given
  std::string display;   // -display, when given
};

// arguments[0] is the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText(const std::string& recordPath);
// The options both systems take, for the help.
std::string OptionsText(const std::string& recordPath);
std::string VersionText();

}  // namespace app
