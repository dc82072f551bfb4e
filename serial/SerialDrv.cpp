/*
 * Keeps a serial port's settings and takes the port through open, configure, flush and close. A
 * line setting written while open runs through ReapplyIfOpen into ApplyCOMSettings, which hands
 * the whole set to port_io_ again rather than the one change. Connect resolves the name, opens,
 * applies the settings and then starts the poll timer; Disconnect stops the timer before it
 * closes. The traffic and notice watchers are shared by all drivers of the process.
 */
#include "SerialDrv.h"

#include <algorithm>

#include "PortMap.h"

namespace {
constexpr std::uintptr_t kPollTimerId = 1;
constexpr std::uint32_t kMinQueue = 128;
constexpr std::uint32_t kMaxQueue = 8192;

// A static inside the function is built on first use, so a watcher can be set whatever the order
// in which globals are initialized.
TTrafficEvent& TrafficTap() {
  static TTrafficEvent tap;
  return tap;
}

TNoticeEvent& NoticeTap() {
  static TNoticeEvent tap;
  return tap;
}
}  // namespace

void TSerialDriver::SetTrafficTap(TTrafficEvent Watcher) {
  TrafficTap() = std::move(Watcher);
}

void TSerialDriver::SetNoticeTap(TNoticeEvent Watcher) {
  NoticeTap() = std::move(Watcher);
}

void TSerialDriver::Tap(TTrafficKind kind, const void* data, std::uint32_t size) {
  if (size > 0 && TrafficTap())
    TrafficTap()(this, kind, static_cast<const std::uint8_t*>(data), size);
}

TSerialDriver::TSerialDriver(fw::TComponent* AOwner)
    : fw::TComponent(AOwner), receiveBuffer_(inBufSize_, 0) {
  // The watcher is looked up at the time of the notice, so one set after this driver was made is
  // still called.
  port_io_.SetNotice([this](const std::string& text) {
    if (NoticeTap()) NoticeTap()(this, text);
  });
  if (!IsDesigning())
    pollWindow_ = std::make_unique<fw::TTimerWindow>(
        [this](fw::TMessage& message) { TimerWndProc(message); });
}

TSerialDriver::~TSerialDriver() {
  Disconnect();
}

bool TSerialDriver::PollTimerRunning() const {
  return pollWindow_ && pollWindow_->HasTimer(kPollTimerId);
}

void TSerialDriver::StartPollTimer() {
  if (pollWindow_) pollWindow_->SetTimer(kPollTimerId, pollingDelay_);
}

void TSerialDriver::StopPollTimer() {
  if (pollWindow_) pollWindow_->KillTimer(kPollTimerId);
}

// Zero is pnCustom and leaves the name as it was. 20 has no enumerator but still gives
// "\\.\COM20".
void TSerialDriver::SetPort(std::uint8_t Value) {
  if (Connected()) return;
  port_ = static_cast<TPortNumber>(Value);
  if (Value != 0) portName_ = "\\\\.\\COM" + std::to_string(Value);
}

void TSerialDriver::SetPortName(const std::string& Value) {
  if (Connected()) return;
  portName_ = Value;
  port_ = pnCustom;
}

void TSerialDriver::ReapplyIfOpen() {
  if (Connected()) ApplyCOMSettings();
}

void TSerialDriver::SetBaudRate(TBaudRate Value) {
  baudRate_ = Value;
  // brCustom keeps the last number: after br9600 the port stays at 9600.
  if (Value != brCustom) baudRateValue_ = BaudRateOf(Value);
  ReapplyIfOpen();
}

void TSerialDriver::SetBaudRateValue(std::uint32_t Value) {
  baudRateValue_ = Value;
  baudRate_ = brCustom;
  ReapplyIfOpen();
}

void TSerialDriver::SetDataBits(TDataBits Value) {
  dataBits_ = Value;
  ReapplyIfOpen();
}

void TSerialDriver::SetStopBits(TStopBits Value) {
  stopBits_ = Value;
  ReapplyIfOpen();
}

void TSerialDriver::SetParity(TParity Value) {
  parity_ = Value;
  ReapplyIfOpen();
}

void TSerialDriver::SetHwFlowControl(THwFlowControl Value) {
  hwFlow_ = Value;
  ReapplyIfOpen();
}

void TSerialDriver::SetSwFlowControl(TSwFlowControl Value) {
  swFlow_ = Value;
  ReapplyIfOpen();
}

void TSerialDriver::SetInBufSize(std::uint32_t Value) {
  if (Connected()) return;
  inBufSize_ = std::clamp(Value, kMinQueue, kMaxQueue);
  receiveBuffer_.assign(inBufSize_, 0);
  receiveBuffer_.shrink_to_fit();
  // Storing the packet size again widens a buffer that became too small for it. With packets of
  // 1000, a Value of 500 first gives 500, then SetPacketSize calls back here with 1000 and the
  // buffer ends at 1000.
  SetPacketSize(packetSize_);
}

void TSerialDriver::SetOutBufSize(std::uint32_t Value) {
  if (Connected()) return;
  outBufSize_ = std::clamp(Value, kMinQueue, kMaxQueue);
}

void TSerialDriver::SetPacketSize(std::int16_t Value) {
  if (Value <= 0) {
    packetSize_ = -1;
    return;
  }
  // The receive buffer cannot grow past the largest queue, so neither can a packet.
  const auto size = std::min<std::uint32_t>(static_cast<std::uint32_t>(Value), kMaxQueue);
  // While open the buffer cannot grow at all: such a packet size is refused.
  if (Connected() && size > inBufSize_) return;
  // Stored before the buffer grows, because SetInBufSize reads packetSize_ back. The mutual calls
  // end there, as the size no longer exceeds inBufSize_.
  packetSize_ = static_cast<std::int16_t>(size);
  if (size > inBufSize_) SetInBufSize(size);
}

// A limit shorter than the polling delay is raised to 1.4 times the delay: with a delay of 50, 20
// becomes 50 + 2000 / 100 = 70. Zero and below turn the limit off as -1.
void TSerialDriver::SetPacketTimeout(std::int32_t Value) {
  if (Value <= 0)
    packetTimeout_ = -1;
  else if (Value < pollingDelay_)
    packetTimeout_ = pollingDelay_ + (pollingDelay_ * 40) / 100;
  else
    packetTimeout_ = Value;
}

void TSerialDriver::SetPollingDelay(std::uint16_t Value) {
  if (Value < 5) Value = 5;
  if (Value == pollingDelay_) return;
  if (Connected()) {
    StopPollTimer();
    pollingDelay_ = Value;
    StartPollTimer();
  } else {
    pollingDelay_ = Value;
  }
  // The limit is checked against the new delay: going from 50 to 100 turns a limit of 70 into 140.
  // A shorter delay leaves it alone.
  SetPacketTimeout(packetTimeout_);
}

bool TSerialDriver::Connect() {
  if (Connected()) return true;
  const std::string device = portmap::Resolve(portName_);
  if (!port_io_.OpenExclusive(device)) {
    NoteOpenFailure(TOpenFailure::osOpen, device);
    return false;
  }
  if (!ApplyCOMSettings()) {
    // Noted before Disconnect, so that the error is read from port_io_ ahead of the close.
    NoteOpenFailure(TOpenFailure::osSettings, device);
    Disconnect();
    return false;
  }
  openFailure_ = {};
  // Every request on the port returns at once; the loops keep time.
  StartPollTimer();
  return true;
}

void TSerialDriver::NoteOpenFailure(TOpenFailure::TStage stage, const std::string& device) {
  openFailure_ = {};
  openFailure_.Stage = stage;
  openFailure_.Device = device;
  openFailure_.Error = port_io_.LastError();
  openFailure_.LinkTarget = serialport::LinkTargetOf(device);
  openFailure_.Net = port_io_.LastNetProblem();
  openFailure_.NetWords = port_io_.LastNetWords();
  // A network problem has no local device node behind it, so holders and access rights are not
  // looked up.
  if (openFailure_.Net != serialport::NetProblem::None) return;
  if (stage != TOpenFailure::osOpen) return;
  openFailure_.Holders = port_io_.Holders();
  openFailure_.Access = serialport::AccessOf(device);
}

void TSerialDriver::Disconnect() {
  if (!Connected()) return;
  StopPollTimer();
  port_io_.Close();
}

bool TSerialDriver::ApplyCOMSettings() {
  if (!Connected()) return false;
  serialport::LineSettings s;
  s.bitsPerSecond = baudRateValue_;
  // The enumerators count from 0 for five bits, so db8BITS (3) gives 8.
  s.dataBits = dataBits_ + 5;
  s.parity = parity_;
  s.stopBits = stopBits_;
  s.rtsCtsFlow = hwFlow_ == hfRTSCTS;
  s.xonXoff = swFlow_ == sfXONXOFF;
  s.raiseDtr = EnableDTROnOpen;
  // RTS goes up for hfNONERTSON and hfRTSCTS; hfNONE asks for it low.
  s.raiseRts = hwFlow_ != hfNONE;
  s.inQueue = inBufSize_;
  if (!port_io_.Configure(s)) return false;
  // Flushed after the new settings are in force, which discards bytes received under the old ones.
  if (!FlushBuffers(true, true)) return false;
  return port_io_.SetQueueSizes(inBufSize_, outBufSize_);
}

bool TSerialDriver::FlushBuffers(bool PurgeInput, bool PurgeOutput) {
  if (!Connected()) return false;
  if (!port_io_.Flush(PurgeInput, PurgeOutput)) return false;
  // No partial packet is being timed any more; a later poll that finds an incomplete one starts
  // the clock anew.
  packetStartTime_ = kNoTime;
  return true;
}

void TSerialDriver::SetHandle(THandle Handle) {
  if (Handle == PortHandle()) return;
  if (Handle == kDetachHandle) {
    if (Connected()) StopPollTimer();
    port_io_.Release();
    return;
  }
  Disconnect();
  // Negative values other than kDetachHandle end here, with the old port closed. An adopted handle
  // gets no settings applied, just the poll timer.
  if (Handle < 0) return;
  port_io_.Adopt(Handle);
  StartPollTimer();
}
