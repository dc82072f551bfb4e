// How long the history takes over a record of 100 000 operations as a history command
// calls it (read, filter, write the table, CSV or JSON), next to a plain count of the lines
// of the same file in the same run. Median of the rounds; the goal is under a second.
// Usage: history_bench [records] [rounds]
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "History.h"
#include "RecordFile.h"
#include "Samples.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::size_t CountLines(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> buffer(1 << 16);
  std::size_t lines = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    lines += static_cast<std::size_t>(std::count(buffer.data(), buffer.data() + n, '\n'));
  }
  ::close(fd);
  return lines;
}

double CpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Median wall and processor time of the rounds: on a machine that others load, the
// processor time is the steadier figure.
struct Timing {
  double wall;
  double cpu;
};

Timing Median(int rounds, const std::function<std::size_t()>& step, std::size_t& result) {
  std::vector<double> walls, cpus;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    const double cpu = CpuMs();
    result = step();
    cpus.push_back(CpuMs() - cpu);
    walls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string pattern = (fs::temp_directory_path() / "history-bench-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const fs::path file = folder / "records.jsonl";
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < count; ++i) out << record::RecordLine(benchrecord::Sample(i));
  }
  std::printf("record: %d lines, %.1f MB\n", count, fs::file_size(file) / 1e6);

  std::ofstream sink("/dev/null");
  std::size_t n = 0;
  const Timing plain = Median(
      rounds, [&] { return CountLines(file); }, n);
  std::printf("  %-22s wall %7.1f ms  cpu %7.1f ms  (%zu lines)\n", "plain line count", plain.wall,
              plain.cpu, n);
  struct Path {
    const char* name;
    record::Filter filter;
    record::Form form;
  };
  record::Filter loads;
  loads.operation = record::Operation::Load;
  loads.unit = "S100";
  const Path paths[] = {
      {"table, all", {}, record::Form::Table},
      {"table, filtered", loads, record::Form::Table},
      {"CSV, all", {}, record::Form::Csv},
      {"JSON, all", {}, record::Form::Json},
  };
  for (const Path& path : paths) {
    const Timing t = Median(
        rounds,
        [&] {
          // Written to memory, then on: the time of a terminal is not the history's.
          std::ostringstream out;
          const auto skipped = record::WriteHistory(file, path.filter, path.form, out);
          sink << out.view();
          return out.view().size();
        },
        n);
    std::printf(
        "  %-22s wall %7.1f ms  cpu %7.1f ms  (%9zu bytes out)  to the count: wall x%.1f, "
        "cpu x%.1f\n",
        path.name, t.wall, t.cpu, n, t.wall / plain.wall, t.cpu / plain.cpu);
  }
  fs::remove_all(folder);
  return 0;
}
