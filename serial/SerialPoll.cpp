#include <algorithm>

#include "SerialDrv.h"
#include "Tick.h"

namespace {

// A start seen in the one millisecond whose tick has all bits set would read as no start
// at all, and the packet's clock would not run until the next poll: count it a ms early.
std::uint32_t StartMark(std::uint32_t tick) {
  return tick == TSerialDriver::kNoTime ? tick - 1 : tick;
}

}  // namespace

void TSerialDriver::TimerWndProc(fw::TMessage& Message) {
  if (Message.Msg != fw::WM_TIMER || !Connected()) {
    Message.Result = fw::TTimerWindow::DefWindowProc(Message);
    return;
  }
  if (pollPauseCount_ > 0) return;  // a read owns the port
  const std::uint32_t queued = CountRX();
  if (packetSize_ <= 0)
    PollRaw(queued);
  else
    PollPackets(queued);
}

// Whatever does not fit the buffer waits for the next tick.
void TSerialDriver::PollRaw(std::uint32_t queued) {
  if (queued == 0) return;
  const long n = port_io_.Read(receiveBuffer_.data(), std::min(queued, inBufSize_));
  if (n > 0) Tap(tkPolled, receiveBuffer_.data(), static_cast<std::uint32_t>(n));
  if (n > 0 && OnReceiveData) {
    const auto handler = OnReceiveData;  // the handler may replace itself
    handler(this, receiveBuffer_.data(), static_cast<std::uint32_t>(n));
  }
}

std::uint32_t TSerialDriver::PacketLineTime() const {
  const auto size = static_cast<std::uint32_t>(packetSize_);
  return baudRate_ == brCustom ? DelayForRXAt(baudRateValue_, size) : DelayForRX(baudRate_, size);
}

void TSerialDriver::PollPackets(std::uint32_t queued) {
  // The buffer cannot shrink while the port is open, so it holds a packet of this size.
  const auto size = static_cast<std::uint32_t>(packetSize_);
  const std::uint32_t now = fw::GetTickCount();
  if (queued >= size) {
    while (queued >= size && Connected()) {
      const long n = port_io_.Read(receiveBuffer_.data(), size);
      if (n > 0) Tap(tkPolled, receiveBuffer_.data(), static_cast<std::uint32_t>(n));
      if (n > 0 && OnReceivePacket) {
        const auto handler = OnReceivePacket;
        handler(this, receiveBuffer_.data(), static_cast<std::uint32_t>(n));
      }
      if (packetStartTime_ != kNoTime) {
        // The next packet cannot have begun after now, however fast the bytes came.
        const std::uint32_t moved = packetStartTime_ + PacketLineTime();
        packetStartTime_ = StartMark(fw::TicksSince(packetStartTime_, moved) >
                                             fw::TicksSince(packetStartTime_, now)
                                         ? now
                                         : moved);
      }
      queued -= size;
      if (queued == 0) packetStartTime_ = kNoTime;
    }
    // A remainder behind packets that came whole between two ticks is first seen now.
    if (queued > 0 && packetStartTime_ == kNoTime) packetStartTime_ = StartMark(now);
    return;
  }
  if (packetTimeout_ > 0 && packetStartTime_ != kNoTime &&
      fw::TicksSince(packetStartTime_, now) > static_cast<std::uint32_t>(packetTimeout_)) {
    const long n = port_io_.Read(receiveBuffer_.data(), queued);
    if (n > 0) Tap(tkPolled, receiveBuffer_.data(), static_cast<std::uint32_t>(n));
    if (n > 0 && PacketMode == pmPass && OnReceivePacket) {
      const auto handler = OnReceivePacket;
      handler(this, receiveBuffer_.data(), static_cast<std::uint32_t>(n));
    }
    packetStartTime_ = kNoTime;
    return;
  }
  if (queued > 0 && packetStartTime_ == kNoTime) packetStartTime_ = StartMark(now);
}

void TSerialDriver::ToggleDTR(bool State) {
  if (Connected()) port_io_.SetModemLines(serialport::kLineDtr, State);
}

void TSerialDriver::ToggleRTS(bool State) {
  if (Connected()) port_io_.SetModemLines(serialport::kLineRts, State);
}
