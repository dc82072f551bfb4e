#pragma once

#include <optional>
#include <string>

#include "Args.h"
#include "Record.h"
#include "Report.h"
#include "Settings.h"
#include "UnitLink.h"

namespace ctl {

// What a command needs, checked before the port is opened. Throws Refused.
struct Prepared {
  std::optional<Settings> settings;  // write, restore
  std::string load;                  // load
  std::string file;                  // backup, restore
};
Prepared PrepareSettings(const Invocation& inv);  // write, backup, restore
Prepared PrepareLoad(const Invocation& inv);

// Run on a link whose unit has just confirmed.
int RunRead(UnitLink& link, Report& report);
int RunWrite(UnitLink& link, Report& report, const Settings& settings);
int RunBackup(UnitLink& link, Report& report, const std::string& file, const Confirmation& unit,
              const std::string& port);
int RunZero(UnitLink& link, Report& report);
// An out-of-date weight is refused before anything is sent.
int RunLoad(UnitLink& link, Report& report, const std::string& load,
            const std::optional<record::Weight>& weight);

}  // namespace ctl
