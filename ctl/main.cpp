// nxr4ctl: the window's operations from a terminal or a script.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Args.h"
#include "Central.h"
#include "Commands.h"
#include "Console.h"
#include "Exit.h"
#include "Help.h"
#include "Interrupt.h"
#include "RecordFile.h"
#include "Report.h"
#include "RunRecord.h"
#include "Settings.h"
#include "Version.h"

// Commands pass through in three groups: help and version, the ones that return their own status
// without a Report, and the rest, which share one Report and end in its Finish.
int main(int argc, char** argv) {
  ctl::PrepareConsole();
  ctl::Invocation inv;
  try {
    inv = ctl::ParseArgs(ctl::Arguments(argc, argv));
  } catch (const ctl::UsageError& e) {
    // No Report exists yet, so a usage error is plain text even when --json was given.
    std::fprintf(stderr, "nxr4ctl: %s\nTry 'nxr4ctl --help'.\n", e.what());
    return ctl::kRefused;
  }
  if (inv.help) {
    std::fputs(ctl::HelpText().c_str(), stdout);
    return ctl::kDone;
  }
  if (inv.version) {
    std::printf("nxr4ctl %s\n", nxr4::kVersion);
    return ctl::kDone;
  }

  // Before any report: its output is the records, with --json their array alone.
  if (inv.command == ctl::Command::History) return ctl::RunHistory(inv);
  if (inv.command == ctl::Command::Verify) return ctl::RunVerify(inv);
  if (inv.command == ctl::Command::Reference) return ctl::RunReference(inv);
  if (inv.command == ctl::Command::Setting) return ctl::RunSetting(inv);
  if (inv.command == ctl::Command::Due) return ctl::RunDue(inv);
  if (inv.command == ctl::Command::Certificate) return ctl::RunCertificate(inv);
  if (inv.command == ctl::Command::Central) return ctl::RunCentral(inv);
  if (inv.command == ctl::Command::Sync) return ctl::RunSync(inv);

  ctl::Report report(inv.json);
  ctl::interrupt::Start(report);  // before any other thread

  // Both would write to standard output, and the JSON object must stand there alone.
  if (inv.json && inv.trace == "-") {
    return report.Finish(
        report.Fail(ctl::kRefused, "--trace - would mix the trace into the JSON output"));
  }
  int status = ctl::kDone;
  switch (inv.command) {
    case ctl::Command::Ports:
      status = ctl::RunPorts(inv, report);
      break;
    case ctl::Command::Map:
      status = ctl::RunMap(inv, report);
      break;
    default: {
      std::optional<record::Weight> weight;
      try {
        weight = ctl::RegisteredWeight(inv, report);
      } catch (const ctl::Refused& e) {
        // The recorder is not made yet, so a refused reference leaves no line in the record.
        status = report.Fail(ctl::kRefused, e.what());
        break;
      }
      std::optional<ctl::RunRecorder> recorder;
      // Made before RunUnit because it keeps only the traffic sent and received while it lives.
      if (inv.record) recorder.emplace(inv, report, record::RecordPath(), weight);
      status = ctl::RunUnit(inv, report, weight);
      // Comes before report.Finish, since a line that could not be written turns kDone into
      // kNotRecorded and the report must show that status.
      if (recorder) status = recorder->Finish(status);
      break;
    }
  }
  // The returned status counts, not the one passed in: a lost trace can still change kDone.
  return report.Finish(status);
}
