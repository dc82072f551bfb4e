#pragma once

// Programs the driver starts itself, inside the same prefix: when their window is shown,
// how they end.
#include <windows.h>

#include <map>
#include <string>

#include "UniqueHandle.h"
#include "Windows.h"

namespace windrive {

class Processes {
 public:
  // CreateProcessW with the command line as given; the answer carries the pid.
  Json Launch(const std::string& commandLine);
  // Until the process has a visible top-level window with this title that answers WM_NULL
  // and has nothing left to paint; the milliseconds since its launch.
  Json Shown(DWORD pid, const std::string& title, DWORD limitMs);
  Json Exit(DWORD pid, DWORD limitMs);
  // Processor time (kernel and user, all threads) so far.
  Json Times(DWORD pid);

 private:
  struct Started {
    nxr4::UniqueHandle process;
    LARGE_INTEGER at{};
  };
  std::map<DWORD, Started> started_;
};

// Until a visible top-level window matches (or the limit has passed); null if none came.
HWND AwaitWindow(const Filter& filter, DWORD limitMs);
// Until the window is gone.
bool AwaitGone(HWND hwnd, DWORD limitMs);

}  // namespace windrive
