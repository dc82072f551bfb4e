#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnyPort.h"
#include "Component.h"
#include "DeviceAccess.h"
#include "PortHolders.h"
#include "TimerWindow.h"

// The port number is a plain byte: values above 16 have no name and are still valid.
enum TPortNumber : std::uint8_t {
  pnCustom,
  pnCOM1,
  pnCOM2,
  pnCOM3,
  pnCOM4,
  pnCOM5,
  pnCOM6,
  pnCOM7,
  pnCOM8,
  pnCOM9,
  pnCOM10,
  pnCOM11,
  pnCOM12,
  pnCOM13,
  pnCOM14,
  pnCOM15,
  pnCOM16
};
enum TBaudRate : std::uint8_t {
  brCustom,
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
enum TDataBits : std::uint8_t { db5BITS, db6BITS, db7BITS, db8BITS };
enum TStopBits : std::uint8_t { sb1BITS, sb1HALFBITS, sb2BITS };
enum TParity : std::uint8_t { ptNONE, ptODD, ptEVEN, ptMARK, ptSPACE };
enum THwFlowControl : std::uint8_t { hfNONE, hfNONERTSON, hfRTSCTS };
enum TSwFlowControl : std::uint8_t { sfNONE, sfXONXOFF };
enum TPacketMode : std::uint8_t { pmDiscard, pmPass };
enum TLineStatus : std::uint8_t { lsCTS, lsDSR, lsRING, lsCD };

// Modem input lines that are on, one bit per TLineStatus.
class TLineStatusSet {
 public:
  constexpr TLineStatusSet() = default;
  constexpr bool Contains(TLineStatus s) const { return bits_ & (1u << s); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr void Include(TLineStatus s) { bits_ |= static_cast<std::uint8_t>(1u << s); }
  friend constexpr bool operator==(TLineStatusSet, TLineStatusSet) = default;

 private:
  std::uint8_t bits_ = 0;
};

// Bits per second of a rate; 0 for brCustom.
std::uint32_t BaudRateOf(TBaudRate rate);
// Milliseconds that count bytes take on the line at 10 bits per byte; 0 for brCustom.
std::uint32_t DelayForRX(TBaudRate rate, std::uint32_t count);
// The same for any speed in bits per second (0 gives 0); large results stop at 2^32 - 1.
std::uint32_t DelayForRXAt(std::uint32_t bitsPerSecond, std::uint32_t count);

class TSerialDriver;
using TReceiveDataEvent =
    std::function<void(TSerialDriver* Sender, const std::uint8_t* DataPtr, std::uint32_t DataSize)>;
using TReceivePacketEvent =
    std::function<void(TSerialDriver* Sender, const std::uint8_t* Packet, std::uint32_t DataSize)>;

// Which way bytes went: written by a send, taken by a read, or taken by the poll timer.
enum TTrafficKind : std::uint8_t { tkSent, tkRead, tkPolled };
// Watches the line for a trace or a record; it must not call back into the driver.
using TTrafficEvent = std::function<void(TSerialDriver* Sender, TTrafficKind Kind,
                                         const std::uint8_t* Data, std::uint32_t DataSize)>;
// Something about the port in words that is worth telling but not a failure: a setting that
// a device server did not acknowledge. Called at most once per text and connection.
using TNoticeEvent = std::function<void(TSerialDriver* Sender, const std::string& Text)>;

// One serial port: its line settings, exclusive open and close, timed sends and reads, and a
// poll timer that takes what arrives while nobody reads. Not thread-safe; use it on the thread
// that made it. Never throws once constructed.
class TSerialDriver : public fw::TComponent {
 public:
  // A descriptor or a Windows handle, as the build's port back end has it.
  using THandle = serialport::Handle;
  static constexpr THandle kInvalidHandle = -1;
  static constexpr THandle kDetachHandle = -2;
  static constexpr std::uint32_t kNoTime = 0xFFFFFFFFu;

  explicit TSerialDriver(fw::TComponent* AOwner);
  ~TSerialDriver() override;

  // Settings with rules. Port, PortName and the queue sizes are fixed while open; a line
  // setting written while open goes to the port at once and discards both queues.
  TPortNumber Port() const noexcept { return port_; }
  void SetPort(std::uint8_t Value);
  const std::string& PortName() const noexcept { return portName_; }
  void SetPortName(const std::string& Value);
  TBaudRate BaudRate() const noexcept { return baudRate_; }
  void SetBaudRate(TBaudRate Value);
  std::uint32_t BaudRateValue() const noexcept { return baudRateValue_; }
  void SetBaudRateValue(std::uint32_t Value);
  TDataBits DataBits() const noexcept { return dataBits_; }
  void SetDataBits(TDataBits Value);
  TStopBits StopBits() const noexcept { return stopBits_; }
  void SetStopBits(TStopBits Value);
  TParity Parity() const noexcept { return parity_; }
  void SetParity(TParity Value);
  THwFlowControl HwFlow() const noexcept { return hwFlow_; }
  void SetHwFlowControl(THwFlowControl Value);
  TSwFlowControl SwFlow() const noexcept { return swFlow_; }
  void SetSwFlowControl(TSwFlowControl Value);
  std::uint32_t InBufSize() const noexcept { return inBufSize_; }
  void SetInBufSize(std::uint32_t Value);
  std::uint32_t OutBufSize() const noexcept { return outBufSize_; }
  void SetOutBufSize(std::uint32_t Value);
  std::int16_t PacketSize() const noexcept { return packetSize_; }
  void SetPacketSize(std::int16_t Value);
  std::int32_t PacketTimeout() const noexcept { return packetTimeout_; }
  void SetPacketTimeout(std::int32_t Value);
  std::uint16_t PollingDelay() const noexcept { return pollingDelay_; }
  void SetPollingDelay(std::uint16_t Value);

  // Plain settings, read where they are next used.
  TPacketMode PacketMode = pmDiscard;
  bool EnableDTROnOpen = true;
  std::uint16_t OutputTimeout = 500;
  std::uint32_t InputTimeout = 200;
  bool CheckLineStatus = false;
  TReceiveDataEvent OnReceiveData;
  TReceivePacketEvent OnReceivePacket;

  // Inner state, read-only.
  THandle PortHandle() const noexcept { return port_io_.NativeHandle(); }
  std::uint32_t PacketStartTime() const noexcept { return packetStartTime_; }
  std::int32_t PollPauseCount() const noexcept { return pollPauseCount_; }
  const std::vector<std::uint8_t>& ReceiveBuffer() const noexcept { return receiveBuffer_; }
  bool PollTimerRunning() const;

  // Why the last Connect failed, for telling the user. Nothing else reads or changes it.
  struct TOpenFailure {
    enum TStage : std::uint8_t { osNone, osOpen, osSettings };
    TStage Stage = osNone;  // osNone: the last Connect succeeded, or none failed yet
    std::string Device;     // the path the port name was resolved to
    int Error = 0;          // errno, or Windows' error code; 0 when the system gave no reason
    std::vector<serialport::PortHolder> Holders;  // the programs that had it open, if that
                                                  // was the reason
    std::string LinkTarget;  // where Device points when it is a link (a port-map entry)
    // The node Device leads to and who may open it, when the open failed and there is one.
    std::optional<serialport::DeviceAccess> Access{};
    // For a port on a device server (Device is then its URL): what went wrong, and the
    // resolver's, the system's or the server's own words for it.
    serialport::NetProblem Net = serialport::NetProblem::None;
    std::string NetWords{};
  };
  const TOpenFailure& LastOpenFailure() const noexcept { return openFailure_; }

  // Connection.
  bool Connect();
  void Disconnect();
  bool Connected() const noexcept { return port_io_.IsOpen(); }
  bool ApplyCOMSettings();
  bool FlushBuffers(bool PurgeInput, bool PurgeOutput);
  // Adopts a descriptor opened elsewhere, as it is; kInvalidHandle closes ours, and
  // kDetachHandle lets ours go without closing it.
  void SetHandle(THandle Handle);

  // Transfer. Time limits bound silence (reads) or lack of progress (sends).
  std::uint32_t CountRX();
  std::uint16_t OutFreeSpace();
  std::uint32_t SendDataEx(const void* DataPtr, std::uint32_t DataSize, std::uint32_t Timeout);
  std::uint32_t SendData(const void* DataPtr, std::uint32_t DataSize);
  bool SendByte(std::uint8_t Value);
  bool SendChar(char Value);
  bool SendString(const std::string& Text);
  bool SendZString(const char* Text);
  std::uint32_t ReadData(void* Buffer, std::uint32_t MaxCount);
  std::uint32_t ReadData_cr(void* Buffer, std::uint32_t MaxCount);
  std::uint32_t ReadData_inTime(void* Buffer, std::uint32_t MaxCount, std::uint32_t Timeout);
  std::uint32_t ReadData_inTime_cr(void* Buffer, std::uint32_t MaxCount, std::uint32_t Timeout);
  bool ReadByte(std::uint8_t& Value);
  bool ReadChar(char& Value);
  TLineStatusSet GetLineStatus();

  bool IsPolling() const noexcept { return pollPauseCount_ <= 0; }
  void PausePolling() noexcept { ++pollPauseCount_; }
  void ContinuePolling() noexcept { --pollPauseCount_; }

  // One watcher for every driver of the process, also those made where the watcher cannot
  // reach; empty stops it. Called once per send, per read and per poll that moved bytes.
  static void SetTrafficTap(TTrafficEvent Watcher);
  // The same for notices; it may be called on any thread that has a driver.
  static void SetNoticeTap(TNoticeEvent Watcher);

  // Poll timer and line control.
  void TimerWndProc(fw::TMessage& Message);
  void ToggleDTR(bool State);
  void ToggleRTS(bool State);

 private:
  std::uint32_t Read(void* buffer, std::uint32_t count, bool stopAtCr);
  void NoteOpenFailure(TOpenFailure::TStage stage, const std::string& device);
  void Tap(TTrafficKind kind, const void* data, std::uint32_t size);
  void StartPollTimer();
  void StopPollTimer();
  void ReapplyIfOpen();
  void PollRaw(std::uint32_t queued);
  void PollPackets(std::uint32_t queued);
  std::uint32_t PacketLineTime() const;

  TPortNumber port_ = pnCOM1;
  std::string portName_ = "\\\\.\\COM1";
  TBaudRate baudRate_ = br9600;
  std::uint32_t baudRateValue_ = 9600;
  TDataBits dataBits_ = db8BITS;
  TStopBits stopBits_ = sb1BITS;
  TParity parity_ = ptNONE;
  THwFlowControl hwFlow_ = hfNONERTSON;
  TSwFlowControl swFlow_ = sfNONE;
  std::uint32_t inBufSize_ = 2048;
  std::uint32_t outBufSize_ = 2048;
  std::int16_t packetSize_ = -1;
  std::int32_t packetTimeout_ = -1;
  std::uint16_t pollingDelay_ = 50;

  serialport::Port port_io_;
  TOpenFailure openFailure_;
  std::uint32_t packetStartTime_ = kNoTime;
  std::int32_t pollPauseCount_ = 0;
  std::vector<std::uint8_t> receiveBuffer_;
  std::unique_ptr<fw::TTimerWindow> pollWindow_;
};
