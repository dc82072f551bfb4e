// A console shows the bytes it is given in its own code page, and the narrow argv comes in
// the ANSI code page, which loses whatever that cannot show: both are made Unicode here.
#include "Console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "ConsoleRestore.h"
#include "Utf16.h"

// The C runtime (msvcrt) splits the command line for main and wmain with this; MinGW's
// headers do not declare it.
struct StartupInfo {
  int newMode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand,
                              StartupInfo* info);

namespace ctl {

namespace {

// The console is shared with the shell that started us: what is changed for our output is
// put back as we end, or it stays so for every program after us.
struct Changed {
  UINT codePage = 0;  // 0: left as it was
  HANDLE out = nullptr;
  DWORD mode = 0;
  bool modeChanged = false;
};
Changed changed;
std::atomic_flag restored;  // set by the first RestoreConsole

bool ConsoleMode(HANDLE handle, DWORD& mode) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

void RestoreAtExit() {
  // What is still buffered is written in the code page it was meant for.
  std::fflush(stdout);
  std::fflush(stderr);
  RestoreConsole();
}

}  // namespace

void RestoreConsole() {
  if (restored.test_and_set()) return;
  if (changed.modeChanged) ::SetConsoleMode(changed.out, changed.mode);
  if (changed.codePage != 0) ::SetConsoleOutputCP(changed.codePage);
}

void PrepareConsole() {
  // The bytes as written: a line ends with LF in a file or a pipe as on Linux, and UTF-8
  // reaches the console unconverted.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  // A console decodes each write by itself, so a character must not be split between two:
  // standard output, flushed after every line, goes out a line at a time. A file or a pipe
  // gets the C runtime's buffer as on Linux.
  if (ConsoleMode(out, mode)) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  // The C runtime buffers standard error too when it is no console, and an interrupt ends
  // the process without flushing: what it says would be lost. On a console each call is
  // written whole already.
  DWORD errMode = 0;
  if (!ConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), errMode))
    std::setvbuf(stderr, nullptr, _IONBF, 0);

  const UINT codePage = ::GetConsoleOutputCP();  // 0: no console
  if (codePage != 0 && codePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
    changed.codePage = codePage;
  // The progress line is redrawn with an escape sequence, which a console obeys only when
  // asked to.
  if (ConsoleMode(out, mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
      ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    changed.out = out;
    changed.mode = mode;
    changed.modeChanged = true;
  }
  std::atexit(RestoreAtExit);
}

std::vector<std::string> Arguments(int argc, char** argv) {
  // The C runtime's own split of the command line, in UTF-16; CommandLineToArgvW would
  // bring shell32 and, under Wine, the window system into every start.
  int count = 0;
  wchar_t** words = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo info{};
  if (__wgetmainargs(&count, &words, &environment, 0, &info) < 0 || words == nullptr)
    return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(nxr4::Narrow(words[i]));
  return args;
}

bool OutputIsTerminal() {
  // NUL is a character device as a console is, but has no console mode. A console that
  // cannot take the escape sequence (before Windows 10) gets no progress line either.
  DWORD mode = 0;
  return ConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), mode) &&
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace ctl
