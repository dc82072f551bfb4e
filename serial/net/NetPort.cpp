/*
 * Carries a serial port over a TCP connection, either as raw bytes or with Telnet commands for the
 * line settings. Pump moves received bytes into in_, which holds the data for Read and hands
 * setting replies to TakeComPort; it then queues Telnet replies, checks overdue acknowledgements
 * and sends. Data and commands leave through the one queue out_, so they keep their order. A
 * request waits in acks_ until its answer comes or CheckAcks gives it up. There is no thread here:
 * the connection advances while the caller is inside one of these methods. Once gone_ is set the
 * line counts as hung up, though bytes already held can still be read.
 */
#include "NetPort.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <thread>

#include "NetAddress.h"

namespace serialport {

namespace {

namespace cp = telnet::comport;

// One command, kSetControl, carries flow control, DTR and RTS. The group keeps their waits apart,
// so that a DTR request does not replace a pending flow control request. Other commands use group
// 0.
constexpr std::uint8_t kGroupFlow = 1;
constexpr std::uint8_t kGroupDtr = 2;
constexpr std::uint8_t kGroupRts = 3;
// A server that refuses a second client says so and hangs up within a moment.
constexpr std::uint32_t kRawHangUpMs = 20;

std::uint8_t ControlGroup(std::uint8_t value) {
  if (value >= 7 && value <= 9) return kGroupDtr;
  if (value >= 10 && value <= 12) return kGroupRts;
  return kGroupFlow;
}

// Matches either phrase anywhere and in any case, so "Port already in use" and "BUSY" both count.
bool SaysInUse(const std::string& text) {
  std::string lower;
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("in use") != std::string::npos || lower.find("busy") != std::string::npos;
}

const char* ParityName(int parity) {
  static const char* const names[] = {"no parity", "odd parity", "even parity", "mark parity",
                                      "space parity"};
  return parity >= 0 && parity <= 4 ? names[parity] : "parity";
}

const char* StopName(int stop) {
  return stop == 0 ? "1 stop bit" : stop == 1 ? "1.5 stop bits" : "2 stop bits";
}

}  // namespace

// Returns false in every case, so that Open and Negotiate can record a failure and leave in one
// statement. The recorded problem outlives the socket and stays readable until the next Open.
bool NetPort::Fail(NetProblem problem, std::string words, int error) {
  problem_ = problem;
  problemWords_ = std::move(words);
  lastError_ = error;
  socket_.Close();
  return false;
}

bool NetPort::Open(const std::string& url) {
  // Closing comes before url_ changes, because Close may still tell about missing acknowledgements
  // and those texts name the old URL.
  Close();
  url_ = url;
  problem_ = NetProblem::None;
  problemWords_.clear();
  lastError_ = 0;
  const auto address = portmap::NetAddressOf(url);
  if (!address) return Fail(NetProblem::BadName, {});
  rfc2217_ = address->rfc2217;
  in_.Reset(rfc2217_);
  in_.SetComPortHandler([this](const std::vector<std::uint8_t>& payload) { TakeComPort(payload); });
  int error = 0;
  std::string words;
  switch (socket_.Connect(address->host, address->service, kConnectMs, error, words)) {
    case netport::ConnectResult::Connected:
      break;
    case netport::ConnectResult::UnknownHost:
      return Fail(NetProblem::UnknownHost, words, error);
    case netport::ConnectResult::Refused:
      return Fail(NetProblem::Refused, words, error);
    case netport::ConnectResult::Unreachable:
    case netport::ConnectResult::TimedOut:
      return Fail(NetProblem::Unreachable, words, error);
    case netport::ConnectResult::Failed:
      return Fail(NetProblem::Failed, words, error);
  }
  // opened_ stays false while the connection is being tried, so EndMalformed gives no notice then
  // and the fault is returned as NetProblem::Malformed.
  opened_ = rfc2217_ ? Negotiate() : !EndedAtOnce();
  return opened_;
}

// Offers the options and pumps until the server accepts or refuses the COM port option, the line
// ends, or kNegotiationMs has passed. The time left is worked out anew in each round, so a server
// that keeps sending other bytes cannot extend the limit.
bool NetPort::Negotiate() {
  in_.Offer();
  TakeReplies();
  SendOut();
  const auto end = Clock::now() + std::chrono::milliseconds(kNegotiationMs);
  while (!in_.ComPortAccepted() && !in_.ComPortRefused() && !gone_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    if (socket_.Wait(false, static_cast<std::uint32_t>(left.count())) == netport::Readiness::Closed)
      gone_ = true;
    Pump();
  }
  // A refusal of a second client comes right behind the negotiation, often in its segment.
  Pump();
  if (malformed_) return Fail(NetProblem::Malformed, {});
  // Checked ahead of the refusal: a server that hangs up is reported with its parting words, as
  // InUse or Closed, even if it also refused the option.
  if (EndedAtOnce()) return false;
  if (in_.ComPortRefused()) return Fail(NetProblem::NoComPort, {});
  // Text held at this point is what the server sent instead of negotiating, so it goes along as
  // the explanation.
  if (!in_.ComPortAccepted()) return Fail(NetProblem::NoNegotiation, in_.HeldText(kWordsMax));
  return true;
}

// For tcp:// the short wait is the only way to tell a refusal from a connection.
bool NetPort::EndedAtOnce() {
  // With rfc2217 the negotiation has already waited. The Pump after the wait also catches an end
  // that shows up as a failed receive.
  if (!rfc2217_ && !gone_) {
    if (socket_.Wait(false, kRawHangUpMs) == netport::Readiness::Closed) gone_ = true;
    Pump();
  }
  if (!gone_) return false;
  NoteEnded();
  socket_.Close();
  return true;
}

void NetPort::NoteEnded() {
  // Fetches the server's last words before they are judged. It can also uncover a malformed
  // sequence, hence the check after it and not before.
  Pump();
  if (malformed_) {
    problem_ = NetProblem::Malformed;
    problemWords_.clear();
    return;
  }
  const std::string said = in_.HeldText(kWordsMax);
  problem_ = SaysInUse(said) ? NetProblem::InUse : NetProblem::Closed;
  problemWords_ = said;
}

// Returns the object to its unopened state, also from a half-finished Open. The URL and the last
// problem are kept for the caller to read. On a line that is already gone, missing
// acknowledgements are not told.
void NetPort::Close() noexcept {
  if (socket_.IsOpen() && !gone_) {
    // Acknowledgements already on their way still count.
    Pump();
    // Whatever is unanswered now will stay so; it is told without waiting for its deadline.
    CheckAcks(true);
  }
  socket_.Close();
  gone_ = false;
  opened_ = malformed_ = false;
  in_.Reset(false);
  out_.clear();
  acks_.clear();
  // Notices are limited to once per connection, so the next one starts with an empty set.
  told_.clear();
  // With nothing recorded as sent, the next Configure sends every setting.
  sent_.reset();
  dtrSent_ = dtrOn_ = rtsSent_ = rtsOn_ = false;
  purgeAcked_ = true;
  purgesInFlight_ = 0;
  modem_.reset();
}

void NetPort::TakeComPort(const std::vector<std::uint8_t>& payload) {
  // The server answers with the client's command number plus kServerOffset; lower numbers are not
  // replies.
  if (payload.empty() || payload[0] < cp::kServerOffset) return;
  const std::uint8_t command = static_cast<std::uint8_t>(payload[0] - cp::kServerOffset);
  const std::vector<std::uint8_t> value(payload.begin() + 1, payload.end());
  if (command == cp::kNotifyModemState) {
    if (!value.empty()) modem_ = value[0];
    return;
  }
  if (command == cp::kNotifyLineState || command == cp::kFlowSuspend || command == cp::kFlowResume)
    return;  // line errors are not reported by any port; the unit's replies are tiny
  if (command == cp::kPurgeData) {
    // Data between two purges' acknowledgements is as stale as any: only the last counts.
    if (purgesInFlight_ > 0 && --purgesInFlight_ > 0) return;
    in_.SetDiscarding(false);
  }
  const std::uint8_t group =
      command == cp::kSetControl && !value.empty() ? ControlGroup(value[0]) : 0;
  const auto it = std::find_if(acks_.begin(), acks_.end(), [&](const Ack& a) {
    return a.command == command && a.group == group;
  });
  // The request was already given up, or none like it was made: nothing is waiting for this reply.
  if (it == acks_.end()) return;
  // A different speed is told to the user but still counts as an acknowledgement. The other
  // settings are not compared.
  if (command == cp::kSetBaudRate && value.size() == 4 && value != it->value) {
    // The highest byte comes first: 0, 0, 37, 128 is 37 * 256 + 128 = 9600.
    const std::uint32_t got =
        static_cast<std::uint32_t>(value[0]) << 24 | value[1] << 16 | value[2] << 8 | value[3];
    // The request's text ends in the number, as in "the speed 9600", so the part after the last
    // space is the speed asked for.
    Tell(url_ + ": the server set the speed to " + std::to_string(got) + " instead of " +
         it->what.substr(it->what.rfind(' ') + 1));
  }
  acks_.erase(it);
}

void NetPort::Pump() {
  if (!socket_.IsOpen() || malformed_) return;
  std::uint8_t chunk[4096];
  // Bounded, so that a server sending without end cannot hold the caller here.
  for (std::size_t taken = 0; taken < kPumpBytes;) {
    const long n = socket_.Receive(chunk, sizeof chunk);
    // A negative result means the connection ended; zero means that nothing is there at the
    // moment.
    if (n < 0) gone_ = true;
    if (n <= 0) break;
    const auto count = static_cast<std::size_t>(n);
    taken += count;
    in_.Feed(chunk, count);
    if (in_.Malformed()) {
      EndMalformed();
      return;
    }
    // A chunk that was not filled means the socket had no more to give, which saves another call.
    if (count < sizeof chunk) break;
  }
  if (in_.Overrun() > 0)
    Tell(url_ + ": the server sent more than " + std::to_string(NetReceiver::kHeldLimit) +
         " bytes that were not read; what came beyond them was dropped, as a serial line "
         "drops what overruns it");
  // Replies are queued before SendOut so that they leave in this same round.
  TakeReplies();
  CheckAcks(false);
  SendOut();
}

void NetPort::TakeReplies() {
  auto& replies = in_.Replies();
  out_.insert(out_.end(), replies.begin(), replies.end());
  // Cleared once copied; otherwise the next round would send the same replies again.
  replies.clear();
}

// As a serial line that hangs up: every read and send then ends by its limit.
void NetPort::EndMalformed() {
  malformed_ = true;
  gone_ = true;
  // Nothing more is to be sent, and an empty queue also makes later SendOut calls return at once.
  out_.clear();
  socket_.Shutdown();
  if (opened_)
    Tell(url_ + ": the server sent a malformed Telnet sequence; the connection was ended");
}

// Queues the request and starts its wait; the bytes leave with the next SendOut, which Configure,
// Flush and SetModemLines call when done. The deadline runs from queueing, not from the moment the
// socket takes the bytes.
void NetPort::SendCommand(std::uint8_t command, std::vector<std::uint8_t> value, std::string what) {
  // Byte by byte: GCC 12 at -O3 warns falsely (-Warray-bounds) on an insert of the range.
  std::vector<std::uint8_t> payload;
  payload.reserve(value.size() + 1);
  payload.push_back(command);
  for (const std::uint8_t b : value) payload.push_back(b);
  telnet::AppendSubnegotiation(out_, telnet::kComPort, payload);
  const std::uint8_t group =
      command == cp::kSetControl && !value.empty() ? ControlGroup(value[0]) : 0;
  // A newer request of the same setting replaces the older one's wait.
  acks_.erase(
      std::remove_if(acks_.begin(), acks_.end(),
                     [&](const Ack& a) { return a.command == command && a.group == group; }),
      acks_.end());
  acks_.push_back({command, group, std::move(value), std::move(what),
                   Clock::now() + std::chrono::milliseconds(kAckMs)});
}

// Sends as much as the socket takes. A partial send drops just the part that went, and on zero the
// rest waits in out_ for the next call. On an error the queue is discarded, since no later send
// could deliver it.
void NetPort::SendOut() {
  while (!out_.empty()) {
    const long n = socket_.Send(out_.data(), out_.size());
    if (n < 0) {
      gone_ = true;
      out_.clear();
    }
    if (n <= 0) return;
    out_.erase(out_.begin(), out_.begin() + n);
  }
}

// Gives up requests whose deadline has passed, or all of them when closing. A missing
// acknowledgement is told but does not fail the port.
void NetPort::CheckAcks(bool closing) {
  const auto now = Clock::now();
  for (auto it = acks_.begin(); it != acks_.end();) {
    if (!closing && now <= it->deadline) {
      ++it;
      continue;
    }
    if (it->command == cp::kPurgeData) {
      // A server that does not acknowledge purges would otherwise lose every reply.
      in_.SetDiscarding(false);
      // From now on Flush no longer discards while waiting for this server, for the rest of the
      // connection.
      purgeAcked_ = false;
      purgesInFlight_ = 0;
    }
    Tell(url_ + ": the server did not acknowledge " + it->what + "; going on without it");
    it = acks_.erase(it);
  }
}

void NetPort::Tell(const std::string& text) {
  // insert reports whether the text is new; a repeated one stops here.
  if (!told_.insert(text).second) return;
  if (notice_) notice_(text);
}

bool NetPort::Configure(const LineSettings& s) {
  lastError_ = 0;
  if (!IsOpen() || s.bitsPerSecond == 0) return false;
  if (gone_) return false;
  if (!rfc2217_) return true;  // set up on the server
  // The first call on a connection sends everything, later ones just what differs from sent_.
  const bool all = !sent_;
  if (all || sent_->bitsPerSecond != s.bitsPerSecond) {
    const std::uint32_t b = s.bitsPerSecond;
    SendCommand(cp::kSetBaudRate,
                {static_cast<std::uint8_t>(b >> 24), static_cast<std::uint8_t>(b >> 16),
                 static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b)},
                "the speed " + std::to_string(b));
  }
  if (all || sent_->dataBits != s.dataBits)
    SendCommand(cp::kSetDataSize, {static_cast<std::uint8_t>(s.dataBits)},
                std::to_string(s.dataBits) + " data bits");
  // On the wire the values start at 1, so odd parity (1) is sent as 2.
  if (all || sent_->parity != s.parity)
    SendCommand(cp::kSetParity, {static_cast<std::uint8_t>(s.parity + 1)}, ParityName(s.parity));
  if (all || sent_->stopBits != s.stopBits) {
    // The wire codes are not in order of length: 0, 1 and 2 (one, one and a half, two bits) become
    // 1, 3 and 2.
    const std::uint8_t code = s.stopBits == 0 ? 1 : s.stopBits == 1 ? 3 : 2;
    SendCommand(cp::kSetStopSize, {code}, StopName(s.stopBits));
  }
  if (all || sent_->rtsCtsFlow != s.rtsCtsFlow || sent_->xonXoff != s.xonXoff) {
    // One value covers both kinds of flow control, so RTS/CTS wins when both are asked for.
    const std::uint8_t code = s.rtsCtsFlow ? cp::kControlHardware
                              : s.xonXoff  ? cp::kControlXonXoff
                                           : cp::kControlNoFlow;
    SendCommand(cp::kSetControl, {code},
                s.rtsCtsFlow ? "RTS/CTS flow control"
                : s.xonXoff  ? "XON/XOFF flow control"
                             : "no flow control");
  }
  // Records what was asked, not what was acknowledged: a setting the server ignored is not sent
  // again until it changes.
  sent_ = s;
  SetModemLines(kLineDtr, s.raiseDtr);
  // RTS/CTS flow control needs the line up, whatever raiseRts says.
  SetModemLines(kLineRts, s.raiseRts || s.rtsCtsFlow);
  SendOut();
  return !gone_;
}

bool NetPort::Flush(bool input, bool output) {
  lastError_ = 0;
  if (!IsOpen()) return false;
  if (input) {
    // Brings in what has already arrived, so that it is dropped together with the held bytes.
    Pump();
    in_.DropHeld();
  }
  if (!rfc2217_ || (!input && !output)) return true;
  const std::uint8_t which = input && output ? cp::kPurgeBoth
                             : input         ? cp::kPurgeReceive
                                             : cp::kPurgeTransmit;
  SendCommand(cp::kPurgeData, {which}, "the purge");
  ++purgesInFlight_;
  // Bytes the server sent before it handled the purge may still be on their way. They are thrown
  // away until its acknowledgement marks where fresh data begins.
  if (input && purgeAcked_) in_.SetDiscarding(true);
  SendOut();
  return true;
}

std::optional<std::uint32_t> NetPort::InQueue() {
  if (!IsOpen()) return std::nullopt;
  Pump();
  return static_cast<std::uint32_t>(std::min<std::size_t>(Available(), 0xFFFFFFFFu));
}

std::optional<std::uint32_t> NetPort::OutQueue() {
  if (!IsOpen()) return std::nullopt;
  SendOut();
  // Escaping and commands can push out_ past outLimit_; the cap keeps the reported count within
  // the queue size the caller knows.
  return static_cast<std::uint32_t>(std::min<std::size_t>(out_.size(), outLimit_));
}

long NetPort::Read(void* buffer, std::size_t count) {
  if (!IsOpen()) return -1;
  if (Available() == 0) Pump();
  const std::size_t n = in_.Read(buffer, count);
  // Held bytes are handed out first, even after a hang-up; -1 comes once they are used up.
  if (n == 0) return gone_ ? -1 : 0;
  return static_cast<long>(n);
}

long NetPort::Write(const void* data, std::size_t count) {
  if (!IsOpen() || gone_) return -1;
  SendOut();
  if (out_.size() >= outLimit_) return 0;
  // Takes what fits: with a limit of 2048 and 2000 bytes queued, 48 of 100 are accepted. Escaping
  // may then carry the queue past the limit, and the check above keeps this subtraction from
  // wrapping. The result counts the caller's bytes, without the escapes.
  const std::size_t n = std::min(count, outLimit_ - out_.size());
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (rfc2217_)
    telnet::AppendEscaped(out_, bytes, n);
  else
    out_.insert(out_.end(), bytes, bytes + n);
  SendOut();
  return gone_ ? -1 : static_cast<long>(n);
}

std::optional<int> NetPort::ModemLines() {
  if (!IsOpen() || !rfc2217_) return std::nullopt;
  Pump();
  // The state is unknown until the server has reported it for the first time.
  if (!modem_) return std::nullopt;
  int lines = 0;
  if (*modem_ & cp::kModemCts) lines |= kLineCts;
  if (*modem_ & cp::kModemDsr) lines |= kLineDsr;
  if (*modem_ & cp::kModemRing) lines |= kLineRing;
  if (*modem_ & cp::kModemCd) lines |= kLineCd;
  return lines;
}

void NetPort::SetModemLines(int lines, bool on) {
  if (!IsOpen() || !rfc2217_ || gone_) return;
  // Asked for again only when it changes: a server that never acknowledges them (a pty
  // has no modem lines) is then told about once.
  if ((lines & kLineDtr) && (!dtrSent_ || dtrOn_ != on)) {
    SendCommand(cp::kSetControl, {on ? cp::kControlDtrOn : cp::kControlDtrOff},
                on ? "DTR on" : "DTR off");
    dtrSent_ = true;
    dtrOn_ = on;
  }
  if ((lines & kLineRts) && (!rtsSent_ || rtsOn_ != on)) {
    SendCommand(cp::kSetControl, {on ? cp::kControlRtsOn : cp::kControlRtsOff},
                on ? "RTS on" : "RTS off");
    rtsSent_ = true;
    rtsOn_ = on;
  }
  SendOut();
}

void NetPort::SleepGone(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits for data while keeping the connection going, so replies and acknowledgements are handled
// here too. Bytes that arrive along with a hang-up still give Ready; Gone follows when none are
// left.
WaitResult NetPort::WaitReadable(std::uint32_t ms) {
  if (Available() > 0) return WaitResult::Ready;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    const auto leftMs = static_cast<std::uint32_t>(std::max<long long>(left.count(), 0));
    if (!IsOpen() || gone_) {
      // A hung-up line can never become ready: sleeping keeps the caller's clock.
      SleepGone(leftMs);
      return WaitResult::Gone;
    }
    if (leftMs == 0) {
      CheckAcks(false);
      return WaitResult::TimedOut;
    }
    // Until an acknowledgement is due at the latest, so a missing one is told in time.
    std::uint32_t slice = leftMs;
    for (const auto& a : acks_) {
      const auto due =
          std::chrono::duration_cast<std::chrono::milliseconds>(a.deadline - Clock::now());
      // Whole milliseconds round down and CheckAcks wants the deadline passed, not just reached,
      // hence the extra one: 7.6 ms left gives a wait of 8.
      slice = std::min<std::uint32_t>(
          slice, static_cast<std::uint32_t>(std::max<long long>(due.count(), 0) + 1));
    }
    if (socket_.Wait(false, slice) == netport::Readiness::Closed) gone_ = true;
    Pump();
    if (Available() > 0) return WaitResult::Ready;
  }
}

WaitResult NetPort::WaitWritable(std::uint32_t ms) {
  if (!IsOpen() || gone_) {
    SleepGone(ms);
    return WaitResult::Gone;
  }
  SendOut();
  // Room is measured against outLimit_, not the socket: while out_ is below the limit, Write can
  // take bytes even if the socket is full.
  if (out_.size() < outLimit_) return WaitResult::Ready;
  if (socket_.Wait(true, ms) == netport::Readiness::Closed) gone_ = true;
  SendOut();
  return gone_ ? WaitResult::Gone : WaitResult::Ready;
}

}  // namespace serialport
