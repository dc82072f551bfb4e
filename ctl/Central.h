#pragma once

#include <stdexcept>
#include <vector>

#include "Args.h"
#include "Due.h"
#include "History.h"

// nxr4ctl's side of the central record (central/): each writes its own output and returns
// the exit status. A build without libpq has the same calls, which refuse in words.
namespace ctl {

int RunCentral(const Invocation& inv);  // central init|set|status
int RunSync(const Invocation& inv);
// history --central [--station NAME], with the filter and form already read.
int RunCentralHistory(const Invocation& inv, const record::Filter& filter, record::Form form);
// verify --central: the station's record against the server's copy.
int RunCentralVerify(const Invocation& inv);

// due --central: the units of every station's lines. Throws CentralError.
struct CentralError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
std::vector<standards::UnitDue> CentralDue(const standards::Station& station,
                                           standards::Date today);

// After a record line was written: a detached sync when a central record is set. Never
// waits, never fails the operation.
void ShipInBackground();

}  // namespace ctl
