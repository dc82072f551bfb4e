// The central record's commands in a build without libpq: they say so.
#include "Central.h"
#include "Exit.h"
#include "StandardsOutput.h"

namespace ctl {

namespace {

const char* const kWithout = "this nxr4ctl was built without the central record (no libpq)";

}  // namespace

int RunCentral(const Invocation&) {
  return Complain(kRefused, kWithout);
}
int RunSync(const Invocation&) {
  return Complain(kRefused, kWithout);
}
int RunCentralHistory(const Invocation&, const record::Filter&, record::Form) {
  return Complain(kRefused, kWithout);
}
int RunCentralVerify(const Invocation&) {
  return Complain(kRefused, kWithout);
}
std::vector<standards::UnitDue> CentralDue(const standards::Station&, standards::Date) {
  throw CentralError(kWithout);
}
void ShipInBackground() {}

}  // namespace ctl
