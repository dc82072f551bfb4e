#include "ShowText.h"

#include <windows.h>

#include <algorithm>

#include "UniqueHandle.h"
#include "Utf16.h"

namespace app {

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

// A console is given UTF-16, whatever its code page; the caller's is left as it was.
bool WriteConsoleText(HANDLE console, const std::string& text) {
  const std::wstring wide = nxr4::Wide(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
    if (!::WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

// The bytes as they are, as on Linux: UTF-8, lines ended by LF.
bool WriteBytes(HANDLE out, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 16));
    if (!::WriteFile(out, text.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

bool ToStandardOutput(const std::string& text) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  if (IsConsole(out)) return WriteConsoleText(out, text);
  // A window program started from Explorer or a shortcut has none; one started with its
  // output sent to a file or a pipe has that.
  if (::GetFileType(out) == FILE_TYPE_UNKNOWN) return false;
  return WriteBytes(out, text);
}

bool ToParentConsole(const std::string& text) {
  // Already attached is what a program that has a console is told (Wine gives a window
  // program its parent's): that one is used as it is.
  const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  if (!attached && ::GetLastError() != ERROR_ACCESS_DENIED) return false;
  bool shown = false;
  {
    nxr4::UniqueHandle console(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
    // The shell has printed its prompt already, as it does not wait for a window program:
    // the text starts on a line of its own.
    shown =
        console.Valid() && IsConsole(console.Get()) && WriteConsoleText(console.Get(), "\n" + text);
  }
  if (attached) ::FreeConsole();
  return shown;
}

}  // namespace

ShownIn ShowText(const std::string& text, const std::string& caption) {
  if (ToStandardOutput(text)) return ShownIn::Output;
  if (ToParentConsole(text)) return ShownIn::Console;
  ::MessageBoxW(nullptr, nxr4::Wide(text).c_str(), nxr4::Wide(caption).c_str(),
                MB_OK | MB_ICONINFORMATION);
  return ShownIn::Box;
}

}  // namespace app
