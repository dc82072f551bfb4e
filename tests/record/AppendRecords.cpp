/*
 * Fills one record and appends it count times, with only the message changing, from 0 to count -
 * 1; the first append that fails ends the run with 1 and its cause on stderr.
 */
#include "AppendRecords.h"

#include <cstdio>

#include "Record.h"
#include "RecordFile.h"

int AppendRecords(const std::filesystem::path& file, const std::string& tag, int count) {
  record::Record r;
  r.time = record::Now();
  r.program = "nxr4ctl";
  r.operation = record::Operation::Zero;
  r.ok = true;
  r.host = tag;
  r.commands.assign(200, "SON CZ " + tag);
  for (int i = 0; i < count; ++i) {
    r.message = std::to_string(i);
    if (const auto failure = record::AppendRecord(file, r)) {
      std::fprintf(stderr, "%s: %s\n", failure->step.c_str(), record::CauseText(*failure).c_str());
      return 1;
    }
  }
  return 0;
}
