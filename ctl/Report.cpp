/*
 * Collects a run's outcome under one lock and writes the result once. Finish and FinishInterrupted
 * may race from different threads: whichever takes the lock first sets finished_, and the other
 * then writes nothing. Plain output erases a showing progress line before it prints, so that no
 * text lands behind it.
 */
#include "Report.h"

#include "Interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "Exit.h"

namespace ctl {

Report::Report(bool json) : json_(json) {
  object_["ok"] = false;
  for (const char* key : {"port", "device", "speed", "identifier", "detail"})
    object_[key] = nullptr;
}

void Report::Set(const std::string& key, nlohmann::json value) {
  const std::lock_guard hold(lock_);
  object_[key] = std::move(value);
}

void Report::Say(const std::string& line) {
  const std::lock_guard hold(lock_);
  // Kept with JSON too, since Message() falls back on it when no error is set.
  said_ = line;
  if (json_) return;
  ClearProgressLocked();
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void Report::Note(const std::string& line) {
  // json_ is const, so it can be read before the lock is taken.
  if (json_) return;
  const std::lock_guard hold(lock_);
  ClearProgressLocked();
  std::fprintf(stderr, "nxr4ctl: %s\n", line.c_str());
}

void Report::Warn(const std::string& line) {
  const std::lock_guard hold(lock_);
  ClearProgressLocked();
  std::fprintf(stderr, "nxr4ctl: %s\n", line.c_str());
}

void Report::Lost(const std::string& line) {
  const std::lock_guard hold(lock_);
  ClearProgressLocked();
  std::fprintf(stderr, "nxr4ctl: %s\n", line.c_str());
  lost_ = true;
}

int Report::Fail(int status, const std::string& message) {
  const std::lock_guard hold(lock_);
  // A later failure replaces an earlier one, here and in the object.
  error_ = message;
  object_["error"] = message;
  return status;
}

std::string Report::Message() {
  const std::lock_guard hold(lock_);
  return error_.empty() ? said_ : error_;
}

int Report::Finish(int status) {
  const std::lock_guard hold(lock_);
  if (finished_) return status;
  finished_ = true;
  // Only success is downgraded: a run that already failed keeps its own status.
  if (status == kDone && lost_) status = kNotRecorded;
  ClearProgressLocked();
  // With kNotRecorded the operation itself went well, so "ok" stays true while "exit" is not
  // kDone.
  WriteResult(status == kDone || status == kNotRecorded, status);
  return status;
}

bool Report::FinishInterrupted(int signal) {
  const std::lock_guard hold(lock_);
  if (finished_) return false;
  finished_ = true;
  ClearProgressLocked();
  // Set here rather than through Fail, which would lock the non-recursive lock_ a second time.
  error_ = "interrupted by " + interrupt::CauseOf(signal);
  object_["error"] = error_;
  // SIGINT is 2, so "exit" becomes kSignalBase + 2.
  WriteResult(false, kSignalBase + signal);
  return true;
}

void Report::WriteResult(bool ok, int status) {
  if (json_) {
    object_["ok"] = ok;
    object_["exit"] = status;
    // Bytes that are no UTF-8 (a device path, say) become U+FFFD rather than end the run.
    const std::string text = object_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  } else if (!error_.empty()) {
    std::fprintf(stderr, "nxr4ctl: %s\n", error_.c_str());
  }
}

void Report::ShowProgress(const std::string& text) {
  const std::lock_guard hold(lock_);
  // A late tick of the progress thread must not draw after the result.
  if (finished_) return;
  // Carriage return and erase to the end of the line: the line is redrawn in place.
  std::fprintf(stdout, "\r%s\033[K", text.c_str());
  std::fflush(stdout);
  progressShown_ = true;
}

void Report::ClearProgress() {
  const std::lock_guard hold(lock_);
  ClearProgressLocked();
}

// The caller holds lock_.
void Report::ClearProgressLocked() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stdout);
  std::fflush(stdout);
  progressShown_ = false;
}

}  // namespace ctl
