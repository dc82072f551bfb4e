#include "RunRecord.h"

#include "Central.h"

#include "PathText.h"

#include <cstdio>
#include <utility>

#include "Exit.h"
#include "Identity.h"
#include "Interrupt.h"
#include "Protocol.h"
#include "RecordFile.h"
#include "SerialDrv.h"
#include "Version.h"

namespace ctl {

namespace {

// What the run said last, on one line: "settings written: decimal point: 2 (...); rate: ...".
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (c != '\n') {
      line += c;
    } else {
      line += line.ends_with(':') ? " " : "; ";
    }
  }
  return line;
}

}  // namespace

record::Operation OperationOf(Command command) {
  switch (command) {
    case Command::Read:
    case Command::Backup:
      return record::Operation::Read;
    case Command::Write:
    case Command::Restore:
      return record::Operation::Write;
    case Command::Zero:
      return record::Operation::Zero;
    case Command::Load:
      return record::Operation::Load;
    default:
      return record::Operation::Check;
  }
}

RunRecorder::RunRecorder(const Invocation& inv, Report& report, std::filesystem::path file,
                         std::optional<record::Weight> weight)
    : inv_(inv),
      report_(report),
      file_(std::move(file)),
      weight_(std::move(weight)),
      began_(record::Now()),
      beganSteady_(std::chrono::steady_clock::now()) {
  TSerialDriver::SetTrafficTap([this](TSerialDriver* sender, TTrafficKind kind,
                                      const std::uint8_t* data, std::uint32_t size) {
    // What the poll timer drains answers no command.
    if (kind != tkPolled)
      Traffic(sender, kind == tkSent, {reinterpret_cast<const char*>(data), size});
  });
  // Ctrl+C during a calibration still leaves its line: the unit may have taken it.
  interrupt::AtStop([this] {
    const std::lock_guard hold(lock_);
    if (!done_) WriteLocked(kSignalBase);
  });
}

RunRecorder::~RunRecorder() {
  interrupt::AtStop({});
  TSerialDriver::SetTrafficTap({});
}

void RunRecorder::Traffic(TSerialDriver* sender, bool sent, std::string_view bytes) {
  const std::lock_guard hold(lock_);
  if (!sent) {
    transcript_.Received(bytes);
    return;
  }
  if (portName_.empty()) portName_ = sender->PortName();
  // After a search for the speed every line goes at the one the unit answered at.
  speed_ = sender->BaudRateValue();
  transcript_.Sent(bytes);
}

int RunRecorder::Finish(int status) {
  const std::lock_guard hold(lock_);
  if (done_) return status;
  const bool written = WriteLocked(status);
  return !written && status == kDone ? kNotRecorded : status;
}

bool RunRecorder::WriteLocked(int status) {
  done_ = true;
  if (transcript_.Empty()) return true;  // nothing was sent: nothing to record
  const auto failure = record::AppendRecord(file_, BuildLocked(status));
  if (!failure) {
    ShipInBackground();
    return true;
  }
  // On stderr also with --json: standard output stays the operation's own.
  std::fprintf(stderr, "nxr4ctl: cannot write the record %s: %s (%s)\n",
               record::PathText(file_).c_str(), record::CauseText(*failure).c_str(),
               failure->step.c_str());
  return false;
}

record::Record RunRecorder::BuildLocked(int status) {
  record::Record r;
  r.time = began_;
  r.program = "nxr4ctl";
  r.version = nxr4::kVersion;
  r.user = record::UserName();
  r.host = record::HostName();
  r.operatorName = inv_.operatorName;
  r.reference = inv_.reference;
  r.asset = inv_.asset;
  r.weight = weight_;
  r.operation = OperationOf(inv_.command);
  r.ok = status == kDone;
  r.message = OneLine(report_.Message());
  const record::PortIdentity port = record::IdentifyPort(portName_);
  r.port = port.port;
  r.device = port.device;
  r.byId = port.byId;
  r.speed = speed_;
  // The connection check's, the last one when the speed was searched for.
  r.identifier = record::ReplyTo(transcript_, nxr4::kIdentifier);
  r.detail = record::ReplyTo(transcript_, nxr4::kDetail);
  // A run writes before it reads nothing, so there is no "before".
  record::AddFromTranscript(r, transcript_);
  // A value the tool refused after the unit had answered well is no reply of the unit's.
  if (!r.ok && status != kRefused) r.reply = record::Escaped(transcript_.Exchanges().back().reply);
  r.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - beganSteady_)
                     .count();
  if (r.operation == record::Operation::Load) r.load = inv_.operands.front();
  return r;
}

}  // namespace ctl
