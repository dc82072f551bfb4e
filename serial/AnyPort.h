#pragma once

#include <optional>
#include <string>
#include <vector>

#include "NetAddress.h"
#include "NetPort.h"
#include "SerialPort.h"

namespace serialport {

// The driver's port: the build's local back end, or a port on a device server when the
// name is a URL. Which one is settled by each open.
class Port {
 public:
  using Notice = NetPort::Notice;

  bool OpenExclusive(const std::string& name) {
    Close();
    if (!portmap::IsNetworkName(name)) return local_.OpenExclusive(name);
    net_.emplace();
    net_->SetNotice(notice_);
    if (net_->Open(name)) return true;
    failedNet_ = net_->Problem();
    failedWords_ = net_->ProblemWords();
    failedError_ = net_->LastError();
    net_.reset();
    return false;
  }
  void Adopt(Handle handle) noexcept {
    Close();
    local_.Adopt(handle);
  }
  // A connection cannot be handed over: it is closed, and there is no handle to give.
  Handle Release() noexcept {
    if (!net_) return local_.Release();
    net_.reset();
    return kNoHandle;
  }
  void Close() noexcept {
    failedNet_ = NetProblem::None;
    failedWords_.clear();
    failedError_ = 0;
    net_.reset();
    local_.Close();
  }

  bool IsOpen() const noexcept { return net_ ? net_->IsOpen() : local_.IsOpen(); }
  Handle NativeHandle() const noexcept {
    return net_ ? static_cast<Handle>(net_->NativeHandle()) : local_.NativeHandle();
  }
  bool Gone() const noexcept { return net_ ? net_->Gone() : local_.Gone(); }

  bool Configure(const LineSettings& s) {
    if (!net_) return local_.Configure(s);
    if (net_->Configure(s)) return true;
    // Settings fail on a connection only when it has ended: say that, not "refused".
    if (net_->Gone()) {
      net_->NoteEnded();
      failedNet_ = net_->Problem();
      failedWords_ = net_->ProblemWords();
    }
    return false;
  }
  bool Flush(bool in, bool out) { return net_ ? net_->Flush(in, out) : local_.Flush(in, out); }
  bool SetQueueSizes(std::uint32_t in, std::uint32_t out) {
    return net_ ? net_->SetQueueSizes(in, out) : local_.SetQueueSizes(in, out);
  }
  int LastError() const noexcept {
    return net_                             ? net_->LastError()
           : failedNet_ != NetProblem::None ? failedError_
                                            : local_.LastError();
  }
  const std::vector<PortHolder>& Holders() const noexcept {
    static const std::vector<PortHolder> none;
    return net_ || failedNet_ != NetProblem::None ? none : local_.Holders();
  }
  // Why the last open of a URL failed; None after any other.
  NetProblem LastNetProblem() const noexcept { return failedNet_; }
  const std::string& LastNetWords() const noexcept { return failedWords_; }
  // Where a port on a device server tells what it could not set; none for a local one.
  void SetNotice(Notice notice) {
    notice_ = std::move(notice);
    if (net_) net_->SetNotice(notice_);
  }

  std::optional<std::uint32_t> InQueue() { return net_ ? net_->InQueue() : local_.InQueue(); }
  std::optional<std::uint32_t> OutQueue() { return net_ ? net_->OutQueue() : local_.OutQueue(); }
  long Read(void* buffer, std::size_t count) {
    return net_ ? net_->Read(buffer, count) : local_.Read(buffer, count);
  }
  long Write(const void* data, std::size_t count) {
    return net_ ? net_->Write(data, count) : local_.Write(data, count);
  }
  std::optional<int> ModemLines() { return net_ ? net_->ModemLines() : local_.ModemLines(); }
  void SetModemLines(int lines, bool on) {
    if (net_)
      net_->SetModemLines(lines, on);
    else
      local_.SetModemLines(lines, on);
  }
  WaitResult WaitReadable(std::uint32_t ms) {
    return net_ ? net_->WaitReadable(ms) : local_.WaitReadable(ms);
  }
  WaitResult WaitWritable(std::uint32_t ms) {
    return net_ ? net_->WaitWritable(ms) : local_.WaitWritable(ms);
  }
  static void Nap(std::uint32_t ms) { LocalPort::Nap(ms); }

 private:
  static constexpr Handle kNoHandle = -1;
  LocalPort local_;
  std::optional<NetPort> net_;
  NetProblem failedNet_ = NetProblem::None;
  std::string failedWords_;
  int failedError_ = 0;
  Notice notice_;
};

}  // namespace serialport
