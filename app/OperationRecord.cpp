/*
 * Watches the window's operations from outside and turns those that talked to the unit into
 * calibration records and, on request, all traffic into a trace. Recorded wraps a click handler in
 * Begin and End; in between, the driver's tap hands the bytes to Traffic, which fills the
 * transcript and notes the port. The outermost End builds the record from the transcript, the
 * window's state and the remembered connection, then updates that connection and appends the
 * record. Begin and End must pair up, because a depth counter decides what belongs to an
 * operation.
 */
#include "OperationRecord.h"

#include <string_view>

#include "Background.h"
#include "Identity.h"
#include "LineTrace.h"
#include "MessageBox.h"
#include "NXR4_Cal_Main.h"
#include "Protocol.h"
#include "RecordFile.h"
#include "Translate.h"
#include "Version.h"

namespace app {

namespace {

// Does not own the recorder; the constructor sets it and the destructor clears it.
OperationRecorder* installed = nullptr;

// A view and no copy: it is good only while the driver's buffer is, that is, during the tap call.
std::string_view Bytes(const std::uint8_t* data, std::uint32_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

std::string UnwritableRecordText(const std::string& path, const std::string& cause) {
  // The macro only marks the literal for lupdate and yields it unchanged; the lookup happens at
  // run time, so both lines must name the same context.
  const char* text = QT_TRANSLATE_NOOP("OperationRecord", "校正記録を書き込めません：%1（%2）");
  return fw::FormatText(fw::Translate("OperationRecord", text), {path, cause});
}

std::string UnwritableTraceText(const std::string& path, const std::string& cause) {
  // A text of its own, so that an empty cause does not leave a pair of empty brackets.
  if (cause.empty()) {
    const char* text = QT_TRANSLATE_NOOP("OperationRecord", "トレースを書き込めません：%1");
    return fw::FormatText(fw::Translate("OperationRecord", text), {path});
  }
  const char* text = QT_TRANSLATE_NOOP("OperationRecord", "トレースを書き込めません：%1（%2）");
  return fw::FormatText(fw::Translate("OperationRecord", text), {path, cause});
}

OperationRecorder::OperationRecorder(const Options& options)
    : options_(options),
      start_(std::chrono::steady_clock::now()),
      user_(record::UserName()),
      host_(record::HostName()) {
  // Opening the trace can throw, so it comes before the recorder is installed and tapped: a failed
  // constructor leaves nothing pointing to the unfinished object.
  if (!options_.trace.empty()) {
    trace_ = std::make_unique<nxr4::Trace>(options_.trace, nxr4::Trace::Dash::Stderr);
  }
  installed = this;
  TSerialDriver::SetTrafficTap([this](TSerialDriver* sender, TTrafficKind kind,
                                      const std::uint8_t* data,
                                      std::uint32_t size) { Traffic(sender, kind, data, size); });
}

OperationRecorder::~OperationRecorder() {
  // The tap captured this object, so it is removed before the members it uses are destroyed.
  TSerialDriver::SetTrafficTap({});
  if (installed == this) installed = nullptr;
}

OperationRecorder* OperationRecorder::Installed() {
  return installed;
}

void OperationRecorder::Traffic(TSerialDriver* sender, TTrafficKind kind, const std::uint8_t* data,
                                std::uint32_t size) {
  const std::string_view bytes = Bytes(data, size);
  if (trace_) {
    const auto at = std::chrono::duration_cast<nxr4::Ms>(std::chrono::steady_clock::now() - start_);
    if (kind == tkSent)
      trace_->Tool(at, bytes);
    else
      trace_->Unit(at, bytes);
  }
  // Traffic outside an operation reaches the trace but no transcript.
  if (depth_ == 0) return;
  if (kind == tkSent) {
    // Looked up once per operation, at its first command: a connection check creates its driver
    // only after Begin, so the port is not known earlier.
    if (!port_) {
      const record::PortIdentity identity = record::IdentifyPort(sender->PortName());
      port_ = identity.port;
      device_ = identity.device;
      byId_ = identity.byId;
      speed_ = sender->BaudRateValue();
    }
    transcript_.Sent(bytes);
  } else if (kind == tkRead) {
    transcript_.Received(bytes);
  }
  // What the poll timer drains between exchanges answers no command: trace only.
}

void OperationRecorder::Begin(TFormMain& form, record::Operation operation) {
  // The outermost call finds 0 and goes on; a nested one finds 1 or more, only counts, and leaves
  // the running transcript untouched.
  if (depth_++ > 0) return;
  operation_ = operation;
  began_ = record::Now();
  beganSteady_ = std::chrono::steady_clock::now();
  transcript_ = {};
  port_.reset();
  device_.reset();
  byId_.reset();
  speed_ = 0;
  // Taken now, as the handler takes it: later edits during the wait do not count.
  load_.reset();
  if (operation == record::Operation::Load) load_ = form.Edit1->Text();
  // Empty when no settings have been read or written successfully since the connection check.
  before_ = connection_.settings;
}

void OperationRecorder::End(TFormMain& form) {
  // With a depth of 2 this drops to 1 and returns; from 1 it reaches 0 and the operation is
  // finished. A call without a Begin is ignored.
  if (depth_ == 0 || --depth_ > 0) return;
  Finish(form);
  TellLostTrace(form);
}

void OperationRecorder::Finish(TFormMain& form) {
  if (transcript_.Empty()) {
    // Nothing was said to the unit, so nothing to record; a check that did not get as far
    // as a command has still closed the port.
    if (operation_ == record::Operation::Check) connection_ = {};
    return;
  }
  const record::Record done = Build(form);
  // The remembered connection is updated even when no record is to be written.
  Keep(done);
  if (options_.record) Write(form, done);
}

record::Record OperationRecorder::Build(TFormMain& form) {
  using record::Operation;
  record::Record r;
  r.time = began_;
  r.program = "nxr4cal";
  r.version = nxr4::kVersion;
  r.user = user_;
  r.host = host_;
  r.operation = operation_;
  // Success is read from the last control set. A handler that returns before Disable_Buttons
  // leaves the previous set standing, but it has sent nothing, so Finish returns before this
  // point.
  r.ok = form.LastControlSet() == TFormMain::csEnableEtc;
  r.message = form.Edit3->Text();
  r.port = port_.value_or("");
  r.device = device_.value_or("");
  r.byId = byId_;
  r.speed = speed_;
  // A check reports what the unit has just answered; the other operations send no identification
  // query and reuse the answers of the last successful check.
  if (operation_ == Operation::Check) {
    r.identifier = record::ReplyTo(transcript_, nxr4::kIdentifier);
    r.detail = record::ReplyTo(transcript_, nxr4::kDetail);
  } else {
    r.identifier = connection_.identifier;
    r.detail = connection_.detail;
  }
  record::AddFromTranscript(r, transcript_);
  // The last exchange is the one that failed. back() needs at least one exchange, which Finish
  // ensures by returning on an empty transcript.
  if (!r.ok) r.reply = record::Escaped(transcript_.Exchanges().back().reply);
  r.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - beganSteady_)
                     .count();
  if (operation_ == Operation::Write) r.before = before_;
  if (operation_ == Operation::Load) r.load = load_;
  return r;
}

// What the next operations on this connection need to know.
void OperationRecorder::Keep(const record::Record& done) {
  switch (done.operation) {
    case record::Operation::Check:
      // A new connection starts without known settings, and a failed check forgets everything,
      // since its handler has closed the port.
      connection_ = done.ok ? Connection{done.identifier, done.detail, std::nullopt} : Connection{};
      break;
    case record::Operation::Read:
      if (done.ok) connection_.settings = done.settings;
      break;
    case record::Operation::Write:
      if (done.ok) {
        // A failed write whose record carries no settings leaves the known ones in place.
        connection_.settings = done.settings;
      } else if (done.settings) {
        connection_.settings.reset();  // "CFG" went out: the unit may or may not hold it
      }
      break;
    case record::Operation::Zero:
    case record::Operation::Load:
      break;
  }
}

void OperationRecorder::Write(TFormMain& form, const record::Record& done) {
  const auto failure = record::AppendRecord(options_.file, done);
  // A central record gets the line from a detached sync: the window never waits for it.
  if (!failure) central::ShipAfterLine();
  if (!failure || told_) return;
  // Set before the box opens, so the warning appears once per run however many records fail.
  told_ = true;
  fw::MessageBox(&form, UnwritableRecordText(options_.file.string(), record::CauseText(*failure)),
                 "NXR4 Cal", fw::MB_ICONWARNING);
}

void OperationRecorder::TellLostTrace(TFormMain& form) {
  if (!trace_ || !trace_->Lost() || traceTold_) return;
  traceTold_ = true;
  const nxr4::Trace::Loss& loss = *trace_->Lost();
  fw::MessageBox(&form, UnwritableTraceText(loss.target, loss.cause), "NXR4 Cal",
                 fw::MB_ICONWARNING);
}

fw::TNotifyEvent Recorded(TFormMain* form, void (TFormMain::*handler)(fw::TComponent*),
                          record::Operation operation) {
  // The recorder is looked up at each click, not when the window is built, so it may be installed
  // later or be absent. The form is held by plain pointer and must outlive the handler.
  return [form, handler, operation](fw::TComponent* sender) {
    OperationRecorder* recorder = OperationRecorder::Installed();
    if (recorder == nullptr) {
      (form->*handler)(sender);
      return;
    }
    recorder->Begin(*form, operation);
    try {
      (form->*handler)(sender);
    } catch (...) {
      // End has to run on this path too; otherwise depth_ would stay above 0 and later operations
      // would count as nested and never be recorded.
      recorder->End(*form);
      throw;
    }
    recorder->End(*form);
  };
}

}  // namespace app
