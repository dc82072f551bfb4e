#pragma once

#include <functional>
#include <string>

#include "SerialDrv.h"

namespace ctl {

class Report;

// Ctrl+C (and SIGTERM, SIGHUP; on Windows the console's Ctrl+C, Ctrl+Break and close) at
// any moment, even inside a 6 s wait: the open ports are let go (on Linux they lose their
// exclusive flag, which a pseudo-terminal would keep after we are gone), the report says
// so, and the process ends with 128 + the signal (130 for Ctrl+C). The system closes the
// ports and drops their locks.
namespace interrupt {

// Call first in main, before any thread starts: the signals are taken by one thread of
// their own from then on.
void Start(Report& report);

// A port to release on the way out, from when it is opened until just before it is
// closed.
void HoldPort(TSerialDriver::THandle port);
void ReleasePort(TSerialDriver::THandle port);

// What ended the run, in the user's words: "Ctrl+C", "SIGTERM".
std::string CauseOf(int signal);

// Called on the signal thread once the report has said so, just before the process ends;
// empty: nothing. Used to record an interrupted run.
void AtStop(std::function<void()> last);

}  // namespace interrupt
}  // namespace ctl
