#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Control.h"
#include "Record.h"
#include "SerialDrv.h"
#include "Transcript.h"

class TFormMain;
namespace nxr4 {
class Trace;
}

namespace app {

// What the window says to the unit, kept two ways: one line in the calibration record per
// operation that sent a command, and a trace of every command line sent and every byte
// received. It watches the driver and the click handlers from outside, so the operations
// themselves stay as they are. At most one per process, in force while it lives.
class OperationRecorder {
 public:
  struct Options {
    bool record = true;
    std::filesystem::path file;  // the record
    std::string trace;           // empty: none; "-": standard error; else a file
  };
  // Throws std::runtime_error when the trace file cannot be written.
  explicit OperationRecorder(const Options& options);
  ~OperationRecorder();
  OperationRecorder(const OperationRecorder&) = delete;
  OperationRecorder& operator=(const OperationRecorder&) = delete;

  static OperationRecorder* Installed();

  // Around one click handler; nested calls belong to the outer one.
  void Begin(TFormMain& form, record::Operation operation);
  void End(TFormMain& form);

 private:
  // The unit as the connection check that opened the port found it.
  struct Connection {
    std::optional<std::string> identifier;
    std::optional<std::string> detail;
    std::optional<record::Settings> settings;  // as last read or written with success
  };

  void Traffic(TSerialDriver* sender, TTrafficKind kind, const std::uint8_t* data,
               std::uint32_t size);
  record::Record Build(TFormMain& form);
  void Keep(const record::Record& done);
  void Write(TFormMain& form, const record::Record& done);
  void Finish(TFormMain& form);
  // After the operation, never inside it: a box there would hold up the exchange.
  void TellLostTrace(TFormMain& form);

  Options options_;
  std::unique_ptr<nxr4::Trace> trace_;
  std::chrono::steady_clock::time_point start_;
  std::string user_;
  std::string host_;
  bool told_ = false;       // the box about an unwritable record, once per run
  bool traceTold_ = false;  // and the one about the trace

  Connection connection_;
  // The operation under way.
  int depth_ = 0;
  record::Operation operation_ = record::Operation::Check;
  record::TimePoint began_{};
  std::chrono::steady_clock::time_point beganSteady_{};
  record::Transcript transcript_;
  std::optional<std::string> port_, device_, byId_;
  std::uint32_t speed_ = 0;
  std::optional<std::string> load_;
  std::optional<record::Settings> before_;
};

// An operation's click handler, recorded whenever a recorder is in force.
fw::TNotifyEvent Recorded(TFormMain* form, void (TFormMain::*handler)(fw::TComponent*),
                          record::Operation operation);

// The box's text when a record cannot be written.
std::string UnwritableRecordText(const std::string& path, const std::string& cause);
// The same for the trace (--trace); cause may be empty.
std::string UnwritableTraceText(const std::string& path, const std::string& cause);

}  // namespace app
