#include "Interrupt.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Exit.h"
#include "Report.h"

namespace ctl::interrupt {

namespace {

std::mutex portsLock;
std::vector<int> ports;
std::mutex lastLock;
std::function<void()> lastCall;

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

[[noreturn]] void Wait(Report* report) {
  const sigset_t set = StopSignals();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    // Held to the end: nobody closes a port under our feet while we clear it.
    const std::lock_guard hold(portsLock);
    for (int fd : ports) ::ioctl(fd, TIOCNXCL);
    if (report->FinishInterrupted(signal)) {
      const std::lock_guard holdLast(lastLock);
      if (lastCall) lastCall();
      ::_exit(kSignalBase + signal);
    }
    // The run had already said its last word; it ends by itself in a moment.
  }
}

}  // namespace

std::string CauseOf(int signal) {
  return signal == SIGINT ? std::string("Ctrl+C") : "SIG" + std::string(::sigabbrev_np(signal));
}

void AtStop(std::function<void()> last) {
  const std::lock_guard hold(lastLock);
  lastCall = std::move(last);
}

void Start(Report& report) {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread(Wait, &report).detach();
}

void HoldPort(TSerialDriver::THandle fd) {
  const std::lock_guard hold(portsLock);
  ports.push_back(fd);
}

void ReleasePort(TSerialDriver::THandle fd) {
  const std::lock_guard hold(portsLock);
  ports.erase(std::remove(ports.begin(), ports.end(), fd), ports.end());
}

}  // namespace ctl::interrupt
