/*
 * Runs exchanges with one unit over one serial port and puts a failed exchange into an English
 * sentence. Query and Order each send one line through watch_, whose callbacks keep the last reply
 * in arrived_, and Describe builds the failure text from it. Confirm chains three such exchanges,
 * and ConfirmAtAnySpeed repeats Confirm over the speeds. The constructor only names the port, so
 * Open has to succeed before an exchange.
 */
#include "UnitLink.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Interrupt.h"
#include "PortMap.h"
#include "Protocol.h"
#include "UnitText.h"

namespace ctl {

namespace {

// A speed that is not listed falls to 115200 rather than being refused: 9600 gives br115200.
TBaudRate RateOf(std::uint32_t bitsPerSecond) {
  switch (bitsPerSecond) {
    case 38400:
      return br38400;
    case 57600:
      return br57600;
    default:
      return br115200;
  }
}

}  // namespace

std::string Quoted(std::string_view bytes) {
  // Appended, not "\"" + text: GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
  std::string quoted(1, '"');
  quoted += UnitText(bytes.data(), bytes.size());
  quoted += '"';
  return quoted;
}

unsigned ComNumberOf(const std::string& port) {
  // Three letters and one to three digits make 4 to 6 characters.
  if (port.size() < 4 || port.size() > 6) return 0;
  for (std::size_t i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(port[i])) != "COM"[i]) return 0;
  unsigned n = 0;
  for (std::size_t i = 3; i < port.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(port[i]))) return 0;
    n = n * 10 + static_cast<unsigned>(port[i] - '0');
  }
  // Three digits reach 999 at most, so n cannot overflow. The limit of 255 lets the number fit the
  // uint8_t that SetPort is given: COM255 gives 255, COM256 gives 0, and so does COM0.
  return n <= 255 ? n : 0;
}

UnitLink::UnitLink(const std::string& port, const nxr4::ExchangeWatch* watch)
    : driver_(std::make_unique<TSerialDriver>(nullptr)), trace_(watch) {
  // Anything that is not a COM number, such as a device path, is taken as the port's name
  // unchanged.
  if (const unsigned n = ComNumberOf(port); n != 0)
    driver_->SetPort(static_cast<std::uint8_t>(n));
  else
    driver_->SetPortName(port);
  // Clearing at each line keeps a failed exchange from being described with the bytes of the one
  // before. The callbacks hold this, which is one reason the link must not be copied.
  watch_.line = [this](std::string_view line, bool sent) {
    arrived_.clear();
    if (trace_ != nullptr && trace_->line) trace_->line(line, sent);
  };
  watch_.reply = [this](std::string_view bytes, std::uint32_t wanted, std::uint32_t limitMs) {
    arrived_.assign(bytes);
    if (trace_ != nullptr && trace_->reply) trace_->reply(bytes, wanted, limitMs);
  };
}

UnitLink::~UnitLink() {
  // Closed before it is let go, so that no signal finds it open and unknown; one that comes
  // in between clears the flag of a closed port, which does no harm.
  const TSerialDriver::THandle port = driver_->PortHandle();
  driver_->Disconnect();
  // Only a successful Open sets held_, so a link that never opened has nothing to release.
  if (held_) interrupt::ReleasePort(port);
}

bool UnitLink::Open(std::uint32_t bitsPerSecond) {
  driver_->SetBaudRate(RateOf(bitsPerSecond));
  // On failure held_ stays false, and the cause can be read through OpenFailure.
  if (!driver_->Connect()) return false;
  interrupt::HoldPort(driver_->PortHandle());
  held_ = true;
  driver_->FlushBuffers(true, true);
  return true;
}

std::string UnitLink::Device() const {
  // The device itself rather than the port map's link to it.
  const std::string resolved = portmap::Resolve(driver_->PortName());
  std::error_code ec;
  const auto device = std::filesystem::canonical(resolved, ec);
  // When the path cannot be followed to its end, for example because the device is gone, the
  // resolved name is returned as it is.
  return ec ? resolved : device.string();
}

void UnitLink::SetSpeed(std::uint32_t bitsPerSecond) {
  driver_->SetBaudRate(RateOf(bitsPerSecond));
}

Answer UnitLink::Describe(bool ok, const nxr4::Command& command, std::string_view line,
                          std::string text) {
  Answer answer{ok, std::move(text), {}};
  // Past this point the exchange has failed, and failure gets a text on each path.
  if (ok) return answer;
  const std::string what = Quoted(line.empty() ? command.text : line);
  // What arrived, without the terminating byte once the whole count came.
  std::string_view got = arrived_;
  if (got.size() > static_cast<std::size_t>(command.replyLength))
    got = got.substr(0, static_cast<std::size_t>(command.replyLength));
  // The uncut arrived_ tells a short reply from a wrong one. With a replyLength of 2, two bytes
  // mean that the terminator never came, so the text speaks of silence; three bytes are a whole
  // reply, shown as its first two.
  if (got.empty()) {
    answer.failure = "no answer to " + what + " within " + std::to_string(command.limitMs) + " ms";
  } else if (arrived_.size() <= static_cast<std::size_t>(command.replyLength)) {
    answer.failure = what + " got only " + Quoted(got) + ", then " +
                     std::to_string(command.limitMs) + " ms of silence";
  } else {
    answer.failure = what + " answered " + Quoted(got);
  }
  return answer;
}

Answer UnitLink::Query(const nxr4::Command& command) {
  // The zero fill ends the copied text, so the command's text must be shorter than kLineBuffer.
  char line[nxr4::kLineBuffer] = {};
  std::memcpy(line, command.text.data(), command.text.size());
  char reply[nxr4::kLineBuffer] = {};
  const bool ok =
      nxr4::SendQuery(*driver_, line, reply, command.replyLength, command.limitMs, &watch_);
  return Describe(
      ok, command, {},
      ok ? std::string(reply, static_cast<std::size_t>(command.replyLength)) : std::string());
}

Answer UnitLink::Order(const nxr4::Command& command, const std::string& text) {
  // The conditional makes a new string either way, and the reference keeps it alive until Describe
  // has used its view of it.
  const std::string& whole = text.empty() ? std::string(command.text) : text;
  char line[nxr4::kLineBuffer] = {};
  // At most kLineBuffer - 3 characters are copied, so at least three zero bytes stay behind the
  // text.
  std::memcpy(line, whole.data(), std::min(whole.size(), nxr4::kLineBuffer - 3));
  char expected[nxr4::kLineBuffer] = {};
  std::memcpy(expected, nxr4::kAccepted.data(), nxr4::kAccepted.size());
  // The buffer works both ways: it goes in holding the accepted answer, and after a failure its
  // content is returned as what came instead.
  const bool ok = nxr4::SendCommand(*driver_, line, expected, command.limitMs, &watch_);
  return Describe(ok, command, whole, ok ? std::string() : std::string(expected));
}

Confirmation UnitLink::Confirm() {
  Confirmation c;
  // Each step returns at its first failure with ok still false, so a later question is asked only
  // of a unit that answered the earlier one.
  const Answer presence = Order(nxr4::kPresence);
  if (!presence.ok) {
    c.failure = presence.failure;
    return c;
  }
  const Answer identifier = Query(nxr4::kIdentifier);
  if (!identifier.ok) {
    c.failure = identifier.failure;
    return c;
  }
  // Stored before it is compared, so the caller can see the identifier of a wrong unit too.
  c.identifier = identifier.text;
  if (identifier.text != nxr4::kUnitIdentifier) {
    c.failure = "\"U?\" answered " + Quoted(identifier.text) + ": not an NXR4 unit";
    return c;
  }
  const Answer detail = Query(nxr4::kDetail);
  if (!detail.ok) {
    c.failure = detail.failure;
    return c;
  }
  c.detail = detail.text;
  c.ok = true;
  return c;
}

Confirmation UnitLink::ConfirmAtAnySpeed() {
  std::string failures;
  for (const std::uint32_t speed : kUnitSpeeds) {
    SetSpeed(speed);
    Confirmation c = Confirm();
    // A unit that said something at this speed may only have had a stray line from the
    // wrong speeds before in its buffer: one more try clears it.
    if (!c.ok && !arrived_.empty()) c = Confirm();
    if (c.ok) return c;
    // The causes are strung together as "115200: ...; 57600: ...; 38400: ...". When all have
    // failed, the driver is left at the last speed tried.
    failures += (failures.empty() ? "" : "; ") + std::to_string(speed) + ": " + c.failure;
  }
  return {false, {}, {}, "no NXR4 unit confirmed at any speed (" + failures + ")"};
}

}  // namespace ctl
