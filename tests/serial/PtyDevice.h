#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class TSerialDriver;

// A pseudo-terminal whose master side plays the device. The slave side is kept open here
// too, so that the device does not see a hang-up while the driver is closed.
class PtyDevice {
 public:
  PtyDevice();
  ~PtyDevice();
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }
  int SlaveFd() const { return slave_; }

  // The line's speeds as the kernel keeps them (termios2), and another program's way of
  // setting them, which may leave the two directions apart.
  struct Speeds {
    std::uint32_t input;
    std::uint32_t output;
    friend bool operator==(const Speeds&, const Speeds&) = default;
    friend void PrintTo(const Speeds& s, std::ostream* out) {
      *out << "{in " << s.input << ", out " << s.output << "}";
    }
  };
  Speeds LineSpeeds() const;
  void SetLineSpeeds(Speeds speeds);

  void Send(const std::string& bytes);
  // What the driver sent, up to count bytes, waiting at most timeoutMs for them.
  std::string Receive(std::size_t count, int timeoutMs);
  // Both our ends go away: the driver's side hangs up.
  void HangUp();
  void CloseSlave();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// Waits (up to two seconds) until the driver's input queue holds at least count bytes:
// a pty hands bytes on through a kernel worker, not at once.
bool WaitQueued(TSerialDriver& driver, std::uint32_t count);

// Processor time of this process in milliseconds.
double CpuMs();
