#pragma once

namespace ctl {

// The parts of the help text that name the system's own places: how it names its ports and
// where it keeps files.
struct SystemHelp {
  const char* portCommands;  // the lines of ports and map under "Commands:"
  const char* portOption;    // the line of -p
  const char* portFailed;    // exit status 3's causes, after "the message says why: "
  const char* places;        // the last paragraph
};

const SystemHelp& ThisSystemHelp();

}  // namespace ctl
