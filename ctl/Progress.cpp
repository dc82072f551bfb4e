/*
 * Redraws a waiting time through Report every 100 ms, on a thread that lives as long as the
 * Progress object. The destructor stops it and clears the line.
 */
#include "Progress.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "Console.h"
#include "Report.h"

namespace ctl {

namespace {
// Well under the 200 ms a reader would notice as a stall.
constexpr std::chrono::milliseconds kEvery{100};
}  // namespace

bool Progress::Wanted(const Report& report) {
  return !report.Json() && OutputIsTerminal();
}

Progress::Progress(Report& report, std::string what, std::uint32_t limitMs) : report_(report) {
  if (!Wanted(report)) return;
  thread_ = std::jthread([this, what = std::move(what), limitMs](std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    // Local to this thread: it guards no data and is there only because the wait needs a lock.
    std::mutex m;
    std::condition_variable_any wake;
    std::unique_lock hold(m);
    for (;;) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
      char text[128];
      // A long text is cut to fit the buffer, not overrun.
      std::snprintf(text, sizeof text, "%s: %.1f s of %.1f s", what.c_str(), ms / 1000.0,
                    limitMs / 1000.0);
      report_.ShowProgress(text);
      // Wakes early when asked to stop.
      wake.wait_for(hold, stop, kEvery, [] { return false; });
      if (stop.stop_requested()) return;
    }
  });
}

Progress::~Progress() {
  // No thread was started when Wanted said no. Otherwise join comes before clearing, or a last
  // redraw could bring the line back.
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
  report_.ClearProgress();
}

}  // namespace ctl
