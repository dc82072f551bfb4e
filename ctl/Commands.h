#pragma once

#include "Args.h"
#include "Report.h"

namespace ctl {

// Each returns the exit status; what it found and why it failed go into the report.
int RunPorts(const Invocation& inv, Report& report);
int RunMap(const Invocation& inv, Report& report);
// check, read, write, zero, load, backup and restore: the commands that talk to one unit.
int RunUnit(const Invocation& inv, Report& report);
// history: the record read back; writes its own output, never through a report.
int RunHistory(const Invocation& inv);
// verify: the record's chain checked; its own output too.
int RunVerify(const Invocation& inv);

}  // namespace ctl
