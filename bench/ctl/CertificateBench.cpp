// `nxr4ctl certificate` as a whole process, from fork to reaped: the record read, the
// session found, the PDF laid out with the font subset embedded and saved. On a record of a
// few lines (what the font and the PDF cost alone) and on one of many thousands (a station
// after years), beside `nxr4ctl --version` (start and end alone). Goal: 150 ms.
// Usage: certificate_bench [runs] [records]   (15 runs and 100000 records by default)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "certificate_bench: %s\n", what.c_str());
  std::exit(1);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from fork to reaped; fails unless it ended with status 0.
double Time(const std::vector<std::string>& argv) {
  std::fflush(stdout);  // else the child's freopen writes our buffer out again
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) Fail("cannot run " + argv[0]);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(argv[0] + " " + argv[1] + " failed");
  return ms;
}

// A station's record: sittings of a check, a read, a write, a zero and a load on one of
// four units, one after another, the last line a successful load.
void WriteRecord(const fs::path& file, int records) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  static const char* kOps[] = {"check", "read", "write", "zero", "load"};
  const long start = 1735689600;  // 2025-01-01T00:00:00Z
  for (int i = 0; i < records; ++i) {
    const int op = (i + 5 - records % 5) % 5;  // so that the last is a load
    const long t = start + i * 60L;
    char time[32];
    std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02ld:%02ld:%02ld.000Z", 2025,
                  1 + (i / 40000) % 12, 1 + (i / 1500) % 28, (t / 3600) % 24, (t / 60) % 60,
                  t % 60);
    const int unit = (i / 5) % 4;
    out << R"({"by_id":null,"commands":["?","U?","V?"],"detail":"S10)" << unit
        << R"(","device":"/dev/ttyUSB0","duration_ms":12,"host":"bench01","identifier":"NXR4",)"
        << R"("message":"done","operation":")" << kOps[op] << R"(","operator":"山田 太郎",)"
        << R"("port":"COM5","program":"nxr4ctl","reply":null,"result":"ok",)";
    if (op == 1 || op == 2)
      out << R"("settings":{"decimal_point":1,"full_scale":"020000","rate_hz":"60"},)";
    if (op == 4) out << R"("load":"+015000","full_scale":"020000","reference":"JCSS-0123",)";
    out << R"("seq":)" << i + 1 << R"(,"speed":115200,"time":")" << time
        << R"(","user":"tech","version":"0.4.0"})" << '\n';
  }
  if (!out.flush()) Fail("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int many = argc > 2 ? std::max(5, std::atoi(argv[2])) : 100000;
  const std::string ctl = NXR4CTL_PATH;
  char pattern[] = "/tmp/certificate_bench.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) Fail("mkdtemp");
  const fs::path dir = pattern;
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const fs::path out = dir / "c.pdf";

  std::printf("nxr4ctl certificate as a whole process, median of %d runs (goal: 150 ms)\n", runs);
  std::printf("%-34s %10s %10s\n", "", "median", "slowest");
  auto report = [&](const char* what, const std::vector<std::string>& argv) {
    std::vector<double> times;
    Time(argv);  // the files into the page cache first
    for (int r = 0; r < runs; ++r) times.push_back(Time(argv));
    std::printf("%-34s %7.1f ms %7.1f ms\n", what, Median(times),
                *std::max_element(times.begin(), times.end()));
    return Median(times);
  };
  report("nxr4ctl --version", {ctl, "--version"});
  double worst = 0;
  for (const int records : {5, many}) {
    const fs::path data = dir / ("data-" + std::to_string(records));
    WriteRecord(data / "nxr4cal" / "records.jsonl", records);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string what = "certificate, " + std::to_string(records) + " records";
    worst = std::max(worst, report(what.c_str(), {ctl, "certificate", "--out", out.string()}));
    // By seq: the last line's, so that every line is looked at.
    const std::string last = "seq:" + std::to_string(records);
    const std::string seq = "certificate " + last + ", " + std::to_string(records) + " records";
    worst = std::max(worst, report(seq.c_str(), {ctl, "certificate", last, "--out", out.string()}));
  }
  std::printf("slowest median against the goal: %.1f ms / 150 ms = %.2f\n", worst, worst / 150);
  fs::remove_all(dir);
  return 0;
}
