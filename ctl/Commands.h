#pragma once

#include <optional>

#include "Args.h"
#include "Record.h"
#include "Report.h"

namespace ctl {

// Each returns the exit status; what it found and why it failed go into the report.
int RunPorts(const Invocation& inv, Report& report);
int RunMap(const Invocation& inv, Report& report);
// check, read, write, zero, load, backup and restore: the commands that talk to one unit.
// weight: the registered one load's --reference names, if any.
int RunUnit(const Invocation& inv, Report& report, const std::optional<record::Weight>& weight);
// history: the record read back; writes its own output, never through a report.
int RunHistory(const Invocation& inv);
// verify: the record's chain checked; its own output too.
int RunVerify(const Invocation& inv);
// certificate: a PDF of one load calibration; writes its own output, never through a report.
int RunCertificate(const Invocation& inv);

// The station's standards; each writes its own output, as history does.
int RunReference(const Invocation& inv);  // the register of test weights
int RunSetting(const Invocation& inv);    // the laboratory and the intervals
int RunDue(const Invocation& inv);        // when each unit is due
// load --reference ID: the weight of that id in the register; none, with one warning on
// standard error, for a text that is not there (it is recorded as given). Throws Refused
// when the register cannot be read.
std::optional<record::Weight> RegisteredWeight(const Invocation& inv, Report& report);

}  // namespace ctl
