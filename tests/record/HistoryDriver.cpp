// A thin history command over the record library, for tests that need its output as a
// program gives it (the CSV read back by another parser).
// Usage: history_driver FILE [--since DATE] [--unit DETAIL] [--operation OP] [--csv|--json]
#include <cstring>
#include <iostream>
#include <string>

#include "History.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path file = argv[1];
  record::Filter filter;
  record::Form form = record::Form::Table;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    const bool valued = option == "--since" || option == "--unit" || option == "--operation";
    if (valued && i + 1 >= argc) return 2;
    if (option == "--since") {
      filter.since = record::ParseSince(argv[++i]);
      if (!filter.since) return 2;
    } else if (option == "--unit") {
      filter.unit = argv[++i];
    } else if (option == "--operation") {
      filter.operation = record::OperationNamed(argv[++i]);
      if (!filter.operation) return 2;
    } else if (option == "--csv") {
      form = record::Form::Csv;
    } else if (option == "--json") {
      form = record::Form::Json;
    } else {
      return 2;
    }
  }
  for (const record::Skipped& skipped : record::WriteHistory(file, filter, form, std::cout)) {
    std::cerr << "history: " << record::WarningText(file, skipped) << "\n";
  }
  return 0;
}
