#pragma once

// A program a Windows test starts, by default this test program again in one of its roles:
// where its standard streams go, what it is given, a deadline, and how it ended.
#include <windows.h>

#include <functional>
#include <string>

namespace wintest {

enum class Output {
  File,     // standard output and error into files, read back afterwards
  Pipe,     // standard output into a pipe, drained as it comes
  Nul,      // standard output to NUL
  Console,  // both to the console this process has
  Given,    // standard output to the handle given; no input and no standard error
  None,     // no standard handles at all, as a window program started from Explorer has
};

struct ChildOptions {
  // Not explicit: {Output::Pipe} where options are asked for.
  ChildOptions(Output where = Output::File) : output(where) {}

  Output output;
  HANDLE given = nullptr;  // with Output::Given, inheritable
  std::wstring program;    // none: this test program
  DWORD flags = 0;         // CreateProcess's, e.g. CREATE_NEW_PROCESS_GROUP
  // Called once the child runs, with its process; its standard input (but with Given and
  // None) is a pipe nobody writes to until the child has ended, so a read of it waits.
  std::function<void(const PROCESS_INFORMATION&)> whileRunning;
};

struct ChildOutcome {
  bool ended = false;  // within 30 s; a child that did not is ended with status 99
  DWORD status = 0;
  std::string out;  // the bytes it wrote, not with Output::Nul or Output::Console
  std::string err;  // not with Output::Console
};

// The program with these arguments, as a Windows command line: quoted where it has to be.
ChildOutcome RunChild(const std::wstring& arguments, const ChildOptions& options = {});

// Everything from a file or a pipe until its end.
std::string ReadAll(HANDLE from);

}  // namespace wintest
