#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "Args.h"
#include "Record.h"
#include "Report.h"
#include "Transcript.h"

class TSerialDriver;

namespace ctl {

// One line in the calibration record for a run that talks to a unit: everything said to it
// and heard back from the moment this is made, and the run's facts when it ends. It watches
// every driver of the process from outside, so the commands themselves know nothing of it.
// At most one at a time; an interrupted run is recorded from the signal thread.
class RunRecorder {
 public:
  // weight: the registered weight of a load's --reference, kept in its line.
  RunRecorder(const Invocation& inv, Report& report, std::filesystem::path file,
              std::optional<record::Weight> weight = std::nullopt);
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  // The run ended with status. Adds the line when anything was sent; returns the status
  // the run ends with: kNotRecorded for a run that went well but could not be recorded.
  int Finish(int status);

 private:
  void Traffic(TSerialDriver* sender, bool sent, std::string_view bytes);
  // With the lock held; false when the line could not be written.
  bool WriteLocked(int status);
  record::Record BuildLocked(int status);

  const Invocation& inv_;
  Report& report_;
  const std::filesystem::path file_;
  const std::optional<record::Weight> weight_;
  const record::TimePoint began_;
  const std::chrono::steady_clock::time_point beganSteady_;

  std::mutex lock_;
  bool done_ = false;
  record::Transcript transcript_;
  std::string portName_;     // the driver's, at the first line sent
  std::uint32_t speed_ = 0;  // the line's speed at the last line sent
};

// The record's operation for a command that talks to a unit: backup reads, restore writes.
record::Operation OperationOf(Command command);

}  // namespace ctl
