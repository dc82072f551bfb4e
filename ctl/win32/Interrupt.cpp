// The console's Ctrl+C, Ctrl+Break and close reach us on a thread the system starts for the
// event, whatever the main thread is waiting for.
#include "Interrupt.h"

#include <windows.h>

#include <csignal>
#include <mutex>

#include "ConsoleRestore.h"
#include "Exit.h"
#include "Report.h"

namespace ctl::interrupt {

namespace {

Report* report = nullptr;
std::mutex lastLock;
std::function<void()> lastCall;

// The C runtime's numbers, so that the status is 128 + the number as on Linux: 130 for
// Ctrl+C.
int SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return SIGINT;
    case CTRL_BREAK_EVENT:
      return SIGBREAK;
    default:  // the console closes, the user logs off, the system shuts down
      return SIGTERM;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signal = SignalOf(event);
  // The run had already said its last word: it ends by itself in a moment.
  if (!report->FinishInterrupted(signal)) return TRUE;
  {
    const std::lock_guard hold(lastLock);
    if (lastCall) lastCall();
  }
  RestoreConsole();
  // Not ExitProcess: its exit handlers and DLL notifications could wait for a lock the
  // main thread holds, and keep the process, and with it the port, alive. The system
  // closes every handle of a terminated process, the port's too.
  ::TerminateProcess(::GetCurrentProcess(), kSignalBase + signal);
  return TRUE;
}

}  // namespace

std::string CauseOf(int signal) {
  switch (signal) {
    case SIGINT:
      return "Ctrl+C";
    case SIGBREAK:
      return "Ctrl+Break";
    default:
      return "the console closing";
  }
}

void AtStop(std::function<void()> last) {
  const std::lock_guard hold(lastLock);
  lastCall = std::move(last);
}

void Start(Report& stopReport) {
  report = &stopReport;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// Nothing of a port outlives its last handle on Windows (a Linux pseudo-terminal keeps its
// exclusive flag): ending the process frees it, with nothing to undo first.
void HoldPort(TSerialDriver::THandle) {}
void ReleasePort(TSerialDriver::THandle) {}

}  // namespace ctl::interrupt
