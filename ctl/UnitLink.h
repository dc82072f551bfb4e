#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Exchange.h"
#include "SerialDrv.h"

namespace nxr4 {
struct Command;
}

namespace ctl {

// The speeds the unit may be set to, in the order they are tried.
inline constexpr std::array<std::uint32_t, 3> kUnitSpeeds{115200, 57600, 38400};

// One exchange: whether it came out right, the reply text, and in English what went wrong.
struct Answer {
  bool ok = false;
  std::string text;     // a query's reply characters; what came instead of "OK" for an order
  std::string failure;  // empty when ok
};

struct Confirmation {
  bool ok = false;
  std::string identifier;  // as the unit sent them
  std::string detail;
  std::string failure;  // empty when ok
};

// One port with the unit behind it, opened by one thread and used only there.
class UnitLink {
 public:
  // port: COMn through the port map, or a device path. watch: a trace, or nothing.
  explicit UnitLink(const std::string& port, const nxr4::ExchangeWatch* watch = nullptr);
  ~UnitLink();
  UnitLink(const UnitLink&) = delete;
  UnitLink& operator=(const UnitLink&) = delete;

  bool Open(std::uint32_t bitsPerSecond);
  const TSerialDriver::TOpenFailure& OpenFailure() const { return driver_->LastOpenFailure(); }
  // The path the port name leads to.
  std::string Device() const;
  void SetSpeed(std::uint32_t bitsPerSecond);
  std::uint32_t Speed() const { return driver_->BaudRateValue(); }

  // "?", "U?" (must be NXR4), "V?" at the current speed.
  Confirmation Confirm();
  // The same at each of kUnitSpeeds until the unit confirms; the speed stays at that one.
  Confirmation ConfirmAtAnySpeed();

  Answer Query(const nxr4::Command& command);
  // Expects "OK"; line, when given, is the whole line built from the command.
  Answer Order(const nxr4::Command& command, const std::string& line = {});

 private:
  Answer Describe(bool ok, const nxr4::Command& command, std::string_view line, std::string text);

  std::unique_ptr<TSerialDriver> driver_;
  const nxr4::ExchangeWatch* trace_;
  nxr4::ExchangeWatch watch_;
  std::string arrived_;  // the bytes of the last reply
  bool held_ = false;
};

// The unit's bytes between double quotes, escaped as the window's status line shows them.
std::string Quoted(std::string_view bytes);

// "COM7" (any case) is port 7 of the map; 0 for anything else.
unsigned ComNumberOf(const std::string& port);

}  // namespace ctl
