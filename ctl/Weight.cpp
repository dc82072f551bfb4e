// load --reference: the test weight looked up in the station's register.
#include "Commands.h"
#include "History.h"
#include "PathText.h"
#include "References.h"
#include "Settings.h"
#include "TerminalText.h"

namespace ctl {

// Empty both when the run is no load with a reference and when the register lacks that reference;
// only the second case warns, and the load goes on.
std::optional<record::Weight> RegisteredWeight(const Invocation& inv, Report& report) {
  if (inv.command != Command::Load || !inv.reference) return std::nullopt;
  const std::filesystem::path file = standards::ReferencesPath();
  std::vector<standards::Weight> weights;
  try {
    weights = standards::ReadReferences(file);
  } catch (const standards::FileError& e) {
    // Rethrown as Refused, the type main catches around this call, so an unreadable register ends
    // the run before RunUnit.
    throw Refused(std::string("the register of reference weights: ") + e.what());
  }
  if (const standards::Weight* w = standards::FindWeight(weights, *inv.reference)) return *w;
  report.Warn("warning: the reference '" + record::TerminalText(*inv.reference) +
              "' is not in the register " + record::PathText(file) +
              ": recorded as given, its due date unchecked");
  return std::nullopt;
}

}  // namespace ctl
