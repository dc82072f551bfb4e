// The network port over a server, RFC 2217 and raw: whatever the server sends, the reader
// gets the data in order and nothing else (up to a malformed Telnet sequence, which ends
// the connection in words), the port answers each negotiation at most once, the modem
// lines and a purge follow the server's messages, what it says of the connection is plain
// text, and the end of the connection is reported.
//
// Input: a flags byte, for a purge the number of pieces before it, then pieces (a length
// byte and that many bytes; 0: a receive that finds nothing) as successive receives return
// them; after the last the server closes the connection.
//   flags bit 0 rfc2217://, else tcp://; bit 1 line settings sent after the connection;
//   bits 2-3 bytes per read 1, 7, 64, 4096; bit 4 the modem lines asked after each read;
//   bit 5 a purge of the input (its position follows the flags).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Answers.h"
#include "FakeServer.h"
#include "NetPort.h"
#include "Property.h"
#include "TelnetModel.h"

namespace {

namespace cp = telnet::comport;

struct Plan {
  bool rfc2217 = false, configure = false, modem = false, purge = false;
  std::size_t readSize = 1;
  std::size_t purgeAfter = 0;  // drains before the purge
  std::vector<std::vector<std::uint8_t>> pieces;
};

Plan Decode(const std::uint8_t* data, std::size_t size) {
  Plan p;
  std::size_t i = 0;
  const std::uint8_t flags = size > 0 ? data[i++] : 0;
  p.rfc2217 = flags & 1;
  p.configure = flags & 2;
  static constexpr std::array<std::size_t, 4> kReads = {1, 7, 64, 4096};
  p.readSize = kReads[(flags >> 2) & 3];
  p.modem = flags & 16;
  p.purge = flags & 32;
  if (p.purge && i < size) p.purgeAfter = data[i++] % 16;
  while (i < size) {
    const std::size_t length = data[i++];
    const std::size_t n = std::min(length, size - i);
    p.pieces.emplace_back(data + i, data + i + n);
    i += n;
  }
  return p;
}

std::optional<int> ModemOf(std::uint8_t state) {
  int lines = 0;
  if (state & cp::kModemCts) lines |= serialport::kLineCts;
  if (state & cp::kModemDsr) lines |= serialport::kLineDsr;
  if (state & cp::kModemRing) lines |= serialport::kLineRing;
  if (state & cp::kModemCd) lines |= serialport::kLineCd;
  return lines;
}

bool Printable(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  return true;
}

class Run {
 public:
  Run(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size), plan_(Decode(data, size)) {
    auto& server = fuzz::FakeServer::Get();
    server = {};
    server.pieces = plan_.pieces;
    for (const auto& piece : plan_.pieces)
      stream_.insert(stream_.end(), piece.begin(), piece.end());
    meaning_ =
        plan_.rfc2217
            ? fuzz::ReadTelnet(stream_, {telnet::kMaxSubnegotiation, telnet::kMaxNegotiationRun})
            : RawMeaning();
  }

  void Go() {
    serialport::NetPort port;
    std::vector<std::string> notices;
    port.SetNotice([&notices](const std::string& text) { notices.push_back(text); });
    const std::string url = plan_.rfc2217 ? "rfc2217://127.0.0.1:2217" : "tcp://127.0.0.1:4001";
    const bool opened = port.Open(url);
    CheckOpen(port, opened);
    if (opened) {
      if (plan_.configure && !port.Configure(serialport::LineSettings{}) && !port.Gone())
        Broken("the line settings were refused while the connection stands");
      Drain(port);
    }
    bool toldMalformed = false;
    for (const std::string& notice : notices) {
      if (!Printable(notice)) Broken("a notice that is no plain text: " + fuzz::Escaped(notice));
      toldMalformed |= notice.find("malformed Telnet sequence") != std::string::npos;
    }
    if (opened && meaning_.malformedAt && !toldMalformed)
      Broken("the connection ended on a malformed Telnet sequence without a word");
    if (!meaning_.malformedAt && toldMalformed)
      Broken("told of a malformed Telnet sequence in a well-formed stream");
    port.Close();
    if (fuzz::FakeServer::Get().connected) Broken("the connection is left open after Close");
    CheckSent();
  }

 private:
  [[noreturn]] void Broken(const std::string& what) const { fuzz::Broken(what, data_, size_); }

  fuzz::TelnetMeaning RawMeaning() const {
    fuzz::TelnetMeaning m;
    m.data = stream_;
    for (std::size_t i = 0; i < stream_.size(); ++i) m.dataEnd.push_back(i + 1);
    return m;
  }

  // Stream offset behind what the port has taken from the server so far.
  std::size_t Taken() const {
    const auto& s = fuzz::FakeServer::Get();
    std::size_t offset = s.offset;
    for (std::size_t i = 0; i < s.next; ++i) offset += plan_.pieces[i].size();
    return offset;
  }

  bool Seen(std::uint8_t verb, std::size_t upTo) const {
    for (const auto& c : meaning_.commands)
      if (c.end <= upTo && c.verb == verb && c.option == telnet::kComPort) return true;
    return false;
  }

  void CheckOpen(serialport::NetPort& port, bool opened) {
    const std::size_t taken = Taken();
    if (!Printable(port.ProblemWords()))
      Broken("the server's words are passed on raw: " + fuzz::Escaped(port.ProblemWords()));
    if (!plan_.rfc2217) {
      if (opened != !plan_.pieces.empty())
        Broken(opened ? "opened although the server hung up at once"
                      : "not opened although the server stayed");
      return;
    }
    if (opened && (!Seen(telnet::kDO, taken) || Seen(telnet::kDONT, taken)))
      Broken("opened without the server agreeing to the COM-PORT-OPTION");
    if (!opened && port.Problem() == serialport::NetProblem::NoComPort &&
        !Seen(telnet::kDONT, taken))
      Broken("said to refuse the COM-PORT-OPTION, which the server did not");
    if (!opened && port.IsOpen()) Broken("a port that failed to open is left open");
    const bool malformed = meaning_.malformedAt && *meaning_.malformedAt < taken;
    if (!opened && malformed != (port.Problem() == serialport::NetProblem::Malformed))
      Broken(malformed ? "a malformed Telnet sequence is reported as another failure"
                       : "a well-formed stream is reported as malformed");
  }

  void Drain(serialport::NetPort& port) {
    std::vector<std::uint8_t> buffer(plan_.readSize);
    bool ended = false;
    std::optional<std::size_t> purgedAt;  // data bytes of the stream before the purge
    std::size_t readBeforePurge = 0;
    // Each round takes at least one piece or finds the end.
    for (std::size_t round = 0; round < plan_.pieces.size() + 4 && !ended; ++round) {
      if (plan_.purge && !purgedAt && round == plan_.purgeAfter) {
        port.Flush(true, false);
        takenAtPurge_ = Taken();
        purgedAt = DataBefore(takenAtPurge_);
        readBeforePurge = read_.size();
      }
      const auto queued = port.InQueue();
      if (!queued) Broken("the input queue is unknown while the port is open");
      // What the port says is queued can be read at once, to the byte.
      for (std::size_t left = *queued; left > 0;) {
        const long n = port.Read(buffer.data(), std::min(left, buffer.size()));
        if (n <= 0 || static_cast<std::size_t>(n) > std::min(left, buffer.size()))
          Broken("a read of queued bytes gave " + std::to_string(n));
        read_.insert(read_.end(), buffer.begin(), buffer.begin() + n);
        left -= static_cast<std::size_t>(n);
      }
      const long n = port.Read(buffer.data(), buffer.size());
      if (n > static_cast<long>(buffer.size())) Broken("a read gave more than it was asked for");
      if (n > 0) read_.insert(read_.end(), buffer.begin(), buffer.begin() + n);
      ended = n < 0;
      if (plan_.modem) CheckModem(port);
    }
    if (!ended) Broken("the end of the connection was never reported");
    if (!port.Gone()) Broken("the connection ended, yet the port is not gone");
    // Up to the malformed sequence, if any: nothing is taken behind it.
    if (Taken() < meaning_.malformedAt.value_or(stream_.size()))
      Broken("the port stopped taking the server's bytes");
    CheckData(purgedAt, readBeforePurge);
  }

  std::size_t DataBefore(std::size_t offset) const {
    std::size_t n = 0;
    while (n < meaning_.dataEnd.size() && meaning_.dataEnd[n] <= offset) ++n;
    return n;
  }

  void CheckData(std::optional<std::size_t> purgedAt, std::size_t readBeforePurge) {
    const auto& all = meaning_.data;
    if (!purgedAt) {
      if (read_ != all)
        Broken("read " + std::to_string(read_.size()) + " bytes, not the " +
               std::to_string(all.size()) + " data bytes the server sent, in order");
      return;
    }
    // Before the purge: the data as sent. After it: what the server sent after its
    // acknowledgement at least, and nothing that is not the end of the data.
    if (readBeforePurge > *purgedAt ||
        !std::equal(read_.begin(), read_.begin() + static_cast<long>(readBeforePurge), all.begin()))
      Broken("before the purge the data read is not the data sent");
    const std::size_t after = read_.size() - readBeforePurge;
    if (after > all.size() - *purgedAt ||
        !std::equal(read_.begin() + static_cast<long>(readBeforePurge), read_.end(),
                    all.end() - static_cast<long>(after)))
      Broken("after the purge the data read is not the end of the data sent");
    if (!plan_.rfc2217) return;
    for (const auto& c : meaning_.commands) {
      if (c.end <= takenAtPurge_ || c.verb != telnet::kSB || c.option != telnet::kComPort ||
          c.payload.empty() || c.payload[0] != cp::kServerOffset + cp::kPurgeData)
        continue;
      if (after < all.size() - c.dataAt)
        Broken("data sent after the purge's acknowledgement was dropped");
      break;
    }
  }

  void CheckModem(serialport::NetPort& port) {
    const auto lines = port.ModemLines();
    std::optional<int> expected;
    if (plan_.rfc2217) {
      const std::size_t taken = Taken();
      for (const auto& c : meaning_.commands)
        if (c.end <= taken && c.verb == telnet::kSB && c.option == telnet::kComPort &&
            c.payload.size() >= 2 && c.payload[0] == cp::kServerOffset + cp::kNotifyModemState)
          expected = ModemOf(c.payload[1]);
    }
    if (lines != expected) Broken("the modem lines are not the ones the server last notified");
  }

  void CheckSent() const {
    const auto& sent = fuzz::FakeServer::Get().sent;
    if (!plan_.rfc2217) {
      if (!sent.empty()) Broken("bytes sent to a raw server that nobody wrote");
      return;
    }
    if (const auto fault = fuzz::AnswerFault(sent)) Broken(*fault);
  }

  const std::uint8_t* data_;
  std::size_t size_;
  Plan plan_;
  std::vector<std::uint8_t> stream_;
  fuzz::TelnetMeaning meaning_;
  std::vector<std::uint8_t> read_;
  std::size_t takenAtPurge_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run(data, size).Go();
  return 0;
}
