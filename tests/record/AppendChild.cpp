// One of two processes that record at once: waits until the go file is there, then
// appends.
// Usage: record_append_child FILE TAG COUNT GO-FILE
#include <unistd.h>

#include <filesystem>
#include <string>

#include "AppendRecords.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  while (!std::filesystem::exists(argv[4])) ::usleep(1000);
  return AppendRecords(argv[1], argv[2], std::stoi(argv[3]));
}
