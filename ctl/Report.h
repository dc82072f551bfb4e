#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace ctl {

// Everything a run tells: plain lines for people as they happen, or one JSON object at the
// end; a progress line on a terminal; the error. Safe to use from the progress and the
// signal threads: each call holds the lock while it writes.
class Report {
 public:
  // The keys every JSON object carries, null until known.
  explicit Report(bool json);

  bool Json() const { return json_; }

  void Set(const std::string& key, nlohmann::json value);
  // Plain output only: a line on standard output now.
  void Say(const std::string& line);
  // Plain output only: a note on standard error now (a hint, not the result).
  void Note(const std::string& line);
  // A note on standard error in either output: something went wrong that did not stop
  // the run.
  void Warn(const std::string& line);
  // Warn, for something the run should have kept and lost (its trace): a run that went well
  // then ends with kNotRecorded, as for the record.
  void Lost(const std::string& line);
  // Records the failure; returns status, so that `return report.Fail(...)` reads well.
  int Fail(int status, const std::string& message);
  // The run's message for the record: the failure, else the last thing said.
  std::string Message();
  // Writes what is still to be written and returns the status the run ends with.
  int Finish(int status);
  // The same from the signal thread; false when the run had already finished.
  bool FinishInterrupted(int signal);

  // A line that is rewritten in place; cleared by the next output or ClearProgress.
  void ShowProgress(const std::string& text);
  void ClearProgress();

 private:
  void ClearProgressLocked();
  void WriteResult(bool ok, int status);

  const bool json_;
  std::mutex lock_;
  nlohmann::json object_;  // its keys sorted, as they are written
  std::string error_;
  std::string said_;
  bool finished_ = false;
  bool progressShown_ = false;
  bool lost_ = false;
};

}  // namespace ctl
