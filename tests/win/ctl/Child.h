#pragma once

// This test program started again in one of its roles (Roles.h): what a process of its own
// sees of its command line, its console and a console event.
#include <windows.h>

#include <functional>
#include <string>

#include "Roles.h"

namespace wintest {

enum class Output {
  File,     // standard output and error into files, read back afterwards
  Pipe,     // standard output into a pipe, drained as it comes
  Nul,      // standard output to NUL
  Console,  // both to the console this process has
};

struct ChildOptions {
  // Not explicit: {Output::Pipe} where options are asked for.
  ChildOptions(Output where = Output::File) : output(where) {}

  Output output;
  DWORD flags = 0;  // CreateProcess's, e.g. CREATE_NEW_PROCESS_GROUP
  // Called once the child runs, with its process; its standard input is a pipe nobody
  // writes to until the child has ended, so a read of it waits.
  std::function<void(const PROCESS_INFORMATION&)> whileRunning;
};

struct ChildOutcome {
  DWORD status = 0;
  std::string out;  // the bytes it wrote, not with Output::Nul or Output::Console
  std::string err;  // not with Output::Console
};

// role and its arguments, as a Windows command line: quoted where it has to be.
ChildOutcome RunChild(const std::wstring& arguments, const ChildOptions& options = {});

}  // namespace wintest
