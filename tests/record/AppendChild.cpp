// One of two processes that record at once: waits until the go file is there, then
// appends count records through the library, each a few kilobytes long.
// Usage: record_append_child FILE TAG COUNT GO-FILE
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Record.h"
#include "RecordFile.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const std::filesystem::path file = argv[1];
  const std::string tag = argv[2];
  const int count = std::stoi(argv[3]);
  while (!std::filesystem::exists(argv[4])) ::usleep(1000);

  record::Record r;
  r.time = record::Now();
  r.program = "nxr4ctl";
  r.operation = record::Operation::Zero;
  r.ok = true;
  r.host = tag;
  // Long enough that a write split by the system, or two interleaved, would show.
  r.commands.assign(200, "SON CZ " + tag);
  for (int i = 0; i < count; ++i) {
    r.message = std::to_string(i);
    if (const auto failure = record::AppendLine(file, record::RecordLine(r))) {
      std::fprintf(stderr, "%s: %s\n", failure->step.c_str(), record::CauseText(*failure).c_str());
      return 1;
    }
  }
  return 0;
}
