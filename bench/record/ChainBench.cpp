// The chain's costs, each as a ratio in one run: nxr4ctl verify over a record of 100 000
// chained operations against sha256sum of the same bytes (both whole processes; the goal
// is 1.5 times at most), and a chained append against the append both programs made before
// the chain (AppendRecord against AppendLine of RecordLine of the same record, on the same
// file; the goal is 1.2 times at most). Medians of the rounds, the two taking turns so that
// a machine that others load weighs on both alike.
// Usage: chain_bench [records] [rounds] [appends]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "RecordFile.h"
#include "Samples.h"
#include "Sha256.h"
#include "Timed.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Timing {
  double wall = 0;  // ms
  double cpu = 0;   // ms, user and system
};

double Ms(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// A program run to its end with its output to /dev/null; its exit status, or -1.
int RunQuiet(const std::vector<std::string>& args, const std::vector<std::string>& environment,
             Timing& timing) {
  const benchsupport::Timed run = benchsupport::Run(
      {.argv = args, .start = benchsupport::Start::kSpawn, .searchPath = true, .env = environment});
  if (!run.started) return -1;
  timing.wall = run.ms;
  timing.cpu = run.cpuMs;
  return run.status;
}

using benchsupport::UpperMedian;

// Two steps taken in turns; the medians of each. False when a step failed.
bool InTurns(int rounds, const std::function<bool(Timing&)>& a,
             const std::function<bool(Timing&)>& b, Timing& ta, Timing& tb) {
  std::vector<double> aw, ac, bw, bc;
  for (int i = 0; i < rounds; ++i) {
    Timing t;
    if (!a(t)) return false;
    aw.push_back(t.wall);
    ac.push_back(t.cpu);
    if (!b(t)) return false;
    bw.push_back(t.wall);
    bc.push_back(t.cpu);
  }
  ta = {UpperMedian(aw), UpperMedian(ac)};
  tb = {UpperMedian(bw), UpperMedian(bc)};
  return true;
}

void Print(const char* name, const Timing& t) {
  std::printf("  %-28s wall %8.2f ms  cpu %8.2f ms\n", name, t.wall, t.cpu);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  const int appends = argc > 3 ? std::atoi(argv[3]) : 100;
  if (count < 1 || rounds < 1 || appends < 1) {
    std::fprintf(stderr, "usage: chain_bench [records] [rounds] [appends]\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "chain-bench-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const fs::path file = folder / "data" / "nxr4cal" / "records.jsonl";
  fs::create_directories(file.parent_path());
  {
    // The chain as AppendRecord makes it, built in memory: 100 000 synced appends would
    // take minutes.
    std::ofstream out(file, std::ios::binary);
    std::string before;
    for (int i = 0; i < count; ++i) {
      record::Record r = benchrecord::Sample(i);
      r.seq = i + 1;
      if (i > 0) r.prev = record::LineHash(before);
      std::string line = record::RecordLine(r);
      out << line;
      line.pop_back();
      before = std::move(line);
    }
  }
  std::printf("record: %d chained lines, %.1f MB, in %s\n", count, fs::file_size(file) / 1e6,
              folder.c_str());

  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + (folder / "data").string(),
                                                "PATH=/usr/bin:/bin", "LC_ALL=C"};
  Timing verify, sum;
  const bool ran = InTurns(
      rounds,
      [&](Timing& t) {
        return RunQuiet({NXR4CTL_PATH, "verify"}, environment, t) == 0;
      },
      [&](Timing& t) {
        return RunQuiet({"sha256sum", file.string()}, environment, t) == 0;
      },
      verify, sum);
  if (!ran) {
    std::fprintf(stderr, "chain_bench: nxr4ctl verify or sha256sum failed on %s\n", file.c_str());
    return 1;
  }
  std::printf("verify, %d rounds:\n", rounds);
  Print("nxr4ctl verify", verify);
  Print("sha256sum", sum);
  std::printf("  verify / sha256sum: wall x%.2f, cpu x%.2f (goal: at most x1.5)\n",
              verify.wall / sum.wall, verify.cpu / sum.cpu);

  // Appends to the same file of count lines, which grows by both alike.
  const record::Record sample = benchrecord::Sample(1);
  auto timed = [](const std::function<bool()>& step, Timing& t) {
    const auto start = Clock::now();
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const bool ok = step();
    ::getrusage(RUSAGE_SELF, &after);
    t.wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    t.cpu = Ms(after.ru_utime) + Ms(after.ru_stime) - Ms(before.ru_utime) - Ms(before.ru_stime);
    return ok;
  };
  Timing chained, plain;
  const bool appended = InTurns(
      appends,
      [&](Timing& t) {
        return timed([&] { return !record::AppendRecord(file, sample).has_value(); }, t);
      },
      [&](Timing& t) {
        // As both programs appended before the chain: the line made, then appended.
        return timed([&] { return !record::AppendLine(file, record::RecordLine(sample)); }, t);
      },
      chained, plain);
  if (!appended) {
    std::fprintf(stderr, "chain_bench: an append to %s failed\n", file.c_str());
    return 1;
  }
  std::printf("append, %d of each, each synced to the disk:\n", appends);
  Print("chained (AppendRecord)", chained);
  Print("as it is (AppendLine)", plain);
  std::printf("  chained / as it is: wall x%.2f, cpu x%.2f (goal: at most x1.2)\n",
              chained.wall / plain.wall, chained.cpu / plain.cpu);
  fs::remove_all(folder);
  return 0;
}
