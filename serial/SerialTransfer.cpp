/*
 * Moves bytes between the caller's buffers and the port within a time limit, and reports queue
 * counts and modem lines. The send variants end in SendDataEx and the read variants in Read; both
 * loop over non-blocking port calls and wait in slices between them. Each transfer that makes
 * progress restarts the clock, so a long transfer may take far longer than its limit. Other code
 * may run during a wait and close the port, so the loops test the connection after each one. The
 * traffic tap gets one call per transfer, with the total.
 */
#include <algorithm>
#include <cstring>

#include "SerialDrv.h"
#include "Tick.h"
#include "WaitHook.h"

namespace {

// A closed port thus looks full of data and of room, so callers must test Connected before they
// trust a count. The value also has to fit the 16 bits of OutFreeSpace.
constexpr std::uint32_t kClosedCount = 65535;
// While our own count says the output queue is full, the port cannot say when that
// changes: look again after a short sleep.
constexpr std::uint32_t kQueueFullNapMs = 2;

// Milliseconds after which a limit counted from mark has run out (strictly greater).
std::uint32_t TimeLeft(std::uint32_t elapsed, std::uint32_t limit) {
  // The loops give up only when elapsed exceeds the limit, hence the extra millisecond: limit 200
  // with 50 elapsed leaves 151. In 32 bits, the largest limit with nothing elapsed would wrap to
  // 0. Callers make sure elapsed is not above limit.
  const std::uint64_t left = static_cast<std::uint64_t>(limit) - elapsed + 1;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 0x7fffffff));
}

}  // namespace

std::uint32_t TSerialDriver::CountRX() {
  if (!Connected()) return kClosedCount;
  // A device that does not answer (gone away) has nothing to give.
  return port_io_.InQueue().value_or(0);
}

std::uint16_t TSerialDriver::OutFreeSpace() {
  if (!Connected()) return kClosedCount;
  // ... and no room to take anything.
  const auto queued = port_io_.OutQueue();
  if (!queued) return 0;
  return static_cast<std::uint16_t>(outBufSize_ - *queued);
}

std::uint32_t TSerialDriver::SendDataEx(const void* DataPtr, std::uint32_t DataSize,
                                        std::uint32_t Timeout) {
  if (!Connected()) return 0;
  const auto* pos = static_cast<const std::uint8_t*>(DataPtr);
  std::uint32_t total = 0;
  std::uint32_t mark = fw::GetTickCount();
  fw::TWaitSlices slices;
  while (DataSize > 0) {
    const std::uint16_t room = OutFreeSpace();
    bool wouldBlock = false;
    if (room > 0) {
      // With CheckLineStatus set, a port with no modem input line on ends the send, and the count
      // so far is returned.
      if (CheckLineStatus && GetLineStatus().Empty()) break;
      const long n = port_io_.Write(pos, std::min<std::uint32_t>(DataSize, room));
      if (n > 0) {
        total += static_cast<std::uint32_t>(n);
        DataSize -= static_cast<std::uint32_t>(n);
        pos += n;
        mark = fw::GetTickCount();
        continue;
      }
      // Zero means the port took nothing just now, so waiting for it to become writable makes
      // sense; a negative result is a failure and leads to the short nap, unless the device is
      // gone.
      wouldBlock = n == 0;
    }
    const std::uint32_t elapsed = fw::TicksSince(mark, fw::GetTickCount());
    if (elapsed > Timeout) break;
    const std::uint32_t left = TimeLeft(elapsed, Timeout);
    if (wouldBlock || port_io_.Gone())
      port_io_.WaitWritable(slices.Slice(left));
    else
      serialport::Port::Nap(std::min(left, kQueueFullNapMs));
    slices.Waited();
    if (!Connected()) break;  // closed by what ran meanwhile
  }
  // pos has moved on by now, so the tap gets the start of the data and only the part that was
  // written.
  Tap(tkSent, DataPtr, total);
  return total;
}

std::uint32_t TSerialDriver::SendData(const void* DataPtr, std::uint32_t DataSize) {
  return SendDataEx(DataPtr, DataSize, OutputTimeout);
}

bool TSerialDriver::SendByte(std::uint8_t Value) {
  return SendData(&Value, 1) == 1;
}

bool TSerialDriver::SendChar(char Value) {
  return SendData(&Value, 1) == 1;
}

bool TSerialDriver::SendString(const std::string& Text) {
  const auto size = static_cast<std::uint32_t>(Text.size());
  return SendData(Text.data(), size) == size;
}

bool TSerialDriver::SendZString(const char* Text) {
  // No text counts as sent, just as an empty string does.
  if (Text == nullptr) return true;
  const auto size = static_cast<std::uint32_t>(std::strlen(Text));
  return SendData(Text, size) == size;
}

std::uint32_t TSerialDriver::Read(void* buffer, std::uint32_t count, bool stopAtCr) {
  if (!Connected()) return 0;
  // Keeps the poll timer from taking bytes meant for this read if its handler runs during a wait.
  // Every way out of the loop must reach ContinuePolling below, or polling stays paused.
  PausePolling();
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t total = 0;
  // Bytes before scan were already searched for a carriage return, so each new chunk is searched
  // only once.
  std::uint32_t scan = 0;
  std::uint32_t mark = fw::GetTickCount();
  fw::TWaitSlices slices;
  while (count > 0) {
    const std::uint32_t queued = CountRX();
    bool stalled = false;
    if (queued > 0) {
      const long n = port_io_.Read(out + total, std::min(count, queued));
      // Only bytes taken restart the clock, or a port that counts bytes it cannot
      // deliver would keep a read alive for ever.
      if (n > 0) {
        total += static_cast<std::uint32_t>(n);
        count -= static_cast<std::uint32_t>(n);
        mark = fw::GetTickCount();
        if (stopAtCr) {
          while (scan < total && out[scan] != 13) ++scan;
          // Bytes that came in the same chunk after the carriage return stay in the buffer and in
          // the count: five bytes with the return in third place give 5, not 3.
          if (scan < total) break;
        }
        continue;
      }
      stalled = true;
    }
    const std::uint32_t elapsed = fw::TicksSince(mark, fw::GetTickCount());
    if (elapsed > InputTimeout) break;
    const std::uint32_t left = TimeLeft(elapsed, InputTimeout);
    // Bytes are counted but cannot be taken, so waiting for readable might return at once and
    // spin; a short sleep avoids that.
    if (stalled && !port_io_.Gone())
      serialport::Port::Nap(1);
    else
      port_io_.WaitReadable(slices.Slice(left));
    slices.Waited();
    if (!Connected()) break;  // closed by what ran meanwhile
  }
  Tap(tkRead, buffer, total);
  ContinuePolling();
  return total;
}

std::uint32_t TSerialDriver::ReadData(void* Buffer, std::uint32_t MaxCount) {
  return Read(Buffer, MaxCount, false);
}

std::uint32_t TSerialDriver::ReadData_cr(void* Buffer, std::uint32_t MaxCount) {
  return Read(Buffer, MaxCount, true);
}

std::uint32_t TSerialDriver::ReadData_inTime(void* Buffer, std::uint32_t MaxCount,
                                             std::uint32_t Timeout) {
  // The limit stays set and also applies to later ReadData, ReadByte and ReadChar calls.
  InputTimeout = Timeout;
  return ReadData(Buffer, MaxCount);
}

std::uint32_t TSerialDriver::ReadData_inTime_cr(void* Buffer, std::uint32_t MaxCount,
                                                std::uint32_t Timeout) {
  InputTimeout = Timeout;
  return ReadData_cr(Buffer, MaxCount);
}

bool TSerialDriver::ReadByte(std::uint8_t& Value) {
  return ReadData(&Value, 1) == 1;
}

bool TSerialDriver::ReadChar(char& Value) {
  return ReadData(&Value, 1) == 1;
}

TLineStatusSet TSerialDriver::GetLineStatus() {
  TLineStatusSet set;
  if (!Connected()) return set;
  const auto lines = port_io_.ModemLines();
  // A port that does not report its lines gives an empty set, the same as all lines off, which
  // ends a send when CheckLineStatus is on.
  if (!lines) return set;
  if (*lines & serialport::kLineCts) set.Include(lsCTS);
  if (*lines & serialport::kLineDsr) set.Include(lsDSR);
  if (*lines & serialport::kLineRing) set.Include(lsRING);
  if (*lines & serialport::kLineCd) set.Include(lsCD);
  return set;
}
