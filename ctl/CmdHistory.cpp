// history: the calibration record read back, for people, a spreadsheet or a script.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "Central.h"
#include "Commands.h"
#include "Exit.h"
#include "History.h"
#include "PathText.h"
#include "RecordFile.h"

namespace ctl {

namespace {

// Turns the options into a Filter and a Form, then passes both to the central reader or streams
// the local file through WriteHistory. Each option is checked before a record is opened, so a
// mistyped one ends with kRefused and prints no entries.
int Refuse(const std::string& message) {
  std::fprintf(stderr, "nxr4ctl: %s\nTry 'nxr4ctl --help'.\n", message.c_str());
  return kRefused;
}

}  // namespace

int RunHistory(const Invocation& inv) {
  record::Filter filter;
  if (inv.since) {
    filter.since = record::ParseSince(*inv.since);
    // Without this check a mistyped date would leave the filter unset, just as if --since had not
    // been given.
    if (!filter.since)
      return Refuse("--since: '" + *inv.since +
                    "' is no date such as 2025-05-01 or 2025-05-01T14:30");
  }
  filter.unit = inv.unit;
  if (inv.operation) {
    filter.operation = record::OperationNamed(*inv.operation);
    if (!filter.operation)
      return Refuse("--operation: '" + *inv.operation +
                    "' is not check, read, write, zero or load");
  }
  const record::Form form = inv.json  ? record::Form::Json
                            : inv.csv ? record::Form::Csv
                                      : record::Form::Table;
  // Placed after the option checks, which both ways share, and before the file check, which the
  // central record does not need.
  if (inv.central) return RunCentralHistory(inv, filter, form);

  const std::filesystem::path file = record::RecordPath();
  std::error_code ec;
  // Only a notice; the run carries on to WriteHistory.
  if (!std::filesystem::exists(file, ec) && !ec)
    std::fprintf(stderr, "nxr4ctl: nothing recorded yet: %s does not exist\n",
                 record::PathText(file).c_str());
  // Nothing else writes to standard output here; a large record goes out in big pieces.
  std::ios::sync_with_stdio(false);
  try {
    // The skipped lines are the return value, so their warnings come after the listing has been
    // written.
    for (const record::Skipped& skipped : record::WriteHistory(file, filter, form, std::cout))
      std::cerr << "nxr4ctl: " << record::WarningText(file, skipped) << '\n';
  } catch (const std::system_error& e) {
    // Pushes out the entries written so far ahead of the error message.
    std::cout.flush();
    std::cerr << "nxr4ctl: cannot read the record " << record::PathText(file) << ": "
              << e.code().message() << '\n';
    return kNotRecorded;
  }
  std::cout.flush();
  return std::cout ? kDone : kNotRecorded;
}

}  // namespace ctl
