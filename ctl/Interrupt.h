#pragma once

#include <functional>

namespace ctl {

class Report;

// Ctrl+C (and SIGTERM, SIGHUP) at any moment, even inside a 6 s wait: the open ports lose
// their exclusive flag (a pseudo-terminal would keep it after we are gone), the report says
// so, and the process ends with 128 + the signal. The kernel closes the descriptors and
// drops their locks.
namespace interrupt {

// Call first in main, before any thread starts: the signals are taken by one thread of
// their own from then on.
void Start(Report& report);

// A descriptor to release on the way out, from when it is opened until just before it is
// closed.
void HoldPort(int fd);
void ReleasePort(int fd);

// Called on the signal thread once the report has said so, just before the process ends;
// empty: nothing. Used to record an interrupted run.
void AtStop(std::function<void()> last);

}  // namespace interrupt
}  // namespace ctl
