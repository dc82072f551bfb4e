// The network port against a scripted RFC 2217 server on 127.0.0.1: the negotiation, the
// settings as the RFC encodes them, acknowledgements missing, purges, 0xFF in data.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "HostileServer.h"
#include "NetPort.h"
#include "Telnet.h"
#include "UniqueFd.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using serialport::NetPort;
namespace t = telnet;

Bytes Sub(Bytes payload) {
  Bytes out;
  t::AppendSubnegotiation(out, t::kComPort, payload);
  return out;
}

// One connection, taken by a thread that runs the script on it.
class ScriptedServer {
 public:
  using Script = std::function<void(ScriptedServer&)>;

  explicit ScriptedServer(Script script) : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listener_.Get(), 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::jthread([this, script] {
      conn_ = nxr4::UniqueFd(::accept(listener_.Get(), nullptr, nullptr));
      if (conn_.Get() >= 0) script(*this);
    });
  }
  std::string Url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

  void Send(const Bytes& bytes) { ::send(conn_.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Reads until what came holds pattern, or 2 s pass; true if it came.
  bool Await(const Bytes& pattern) {
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (std::search(got.begin(), got.end(), pattern.begin(), pattern.end()) == got.end()) {
      pollfd p{conn_.Get(), POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      std::uint8_t chunk[512];
      const ssize_t n = ::recv(conn_.Get(), chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      got.insert(got.end(), chunk, chunk + n);
    }
    return true;
  }
  void Accept() {
    Await({t::kIAC, t::kWILL, t::kComPort});
    Send({t::kIAC, t::kDO, t::kComPort, t::kIAC, t::kWILL, t::kEcho});
  }

  void HangUp() { conn_ = nxr4::UniqueFd(); }

  Bytes got;  // everything received, in order; read it once the thread has ended
  void Join() { thread_.join(); }

 private:
  nxr4::UniqueFd listener_;
  nxr4::UniqueFd conn_;
  std::uint16_t port_ = 0;
  std::jthread thread_;
};

serialport::LineSettings At38400() {
  serialport::LineSettings s;
  s.bitsPerSecond = 38400;
  return s;
}

TEST(NetPort, SendsTheSettingsAsTheRfcHasThemAndTellsAMissingAckOnce) {
  const Bytes baud = Sub({1, 0x00, 0x00, 0x96, 0x00});
  const Bytes size = Sub({2, 8});
  const Bytes parity = Sub({3, 1});
  const Bytes stop = Sub({4, 1});
  const Bytes flow = Sub({5, 1});
  const Bytes dtr = Sub({5, 8});
  const Bytes rts = Sub({5, 11});
  ScriptedServer server([&](ScriptedServer& s) {
    s.Accept();
    if (!s.Await(rts)) return;
    // Every setting acknowledged but DTR, as ser2net does on a device without modem lines.
    for (const Bytes& ack : {Sub({101, 0x00, 0x00, 0x96, 0x00}), Sub({102, 8}), Sub({103, 1}),
                             Sub({104, 1}), Sub({105, 1}), Sub({105, 11})})
      s.Send(ack);
    s.Await({0x41, 0xFF, 0xFF});  // hold the line until the client is done
  });
  NetPort port;
  std::vector<std::string> told;
  port.SetNotice([&](const std::string& text) { told.push_back(text); });
  ASSERT_TRUE(port.Open(server.Url())) << static_cast<int>(port.Problem());
  ASSERT_TRUE(port.Configure(At38400()));
  // Configured again unchanged: nothing more is asked, so nothing is told twice.
  ASSERT_TRUE(port.Configure(At38400()));
  const auto start = Clock::now();
  EXPECT_EQ(port.WaitReadable(NetPort::kAckMs + 200), serialport::WaitResult::TimedOut);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(NetPort::kAckMs));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], server.Url() + ": the server did not acknowledge DTR on; going on without it");
  const Bytes end = {0x41, 0xFF};
  EXPECT_EQ(port.Write(end.data(), end.size()), 2);
  server.Join();
  for (const Bytes& part : {baud, size, parity, stop, flow, dtr, rts})
    EXPECT_NE(std::search(server.got.begin(), server.got.end(), part.begin(), part.end()),
              server.got.end());
  // Each setting once; the data byte 0xFF doubled.
  EXPECT_EQ(
      std::search(std::search(server.got.begin(), server.got.end(), dtr.begin(), dtr.end()) + 1,
                  server.got.end(), dtr.begin(), dtr.end()),
      server.got.end());
  EXPECT_NE(std::search(server.got.begin(), server.got.end(), end.begin(), end.end()),
            server.got.end());
}

TEST(NetPort, APurgeDropsWhatWasInFlightBeforeItsAckAndUnescapesData) {
  ScriptedServer server([](ScriptedServer& s) {
    s.Accept();
    if (!s.Await(Sub({12, 3}))) return;
    Bytes reply = {'o', 'l', 'd'};
    const Bytes ack = Sub({112, 3});
    reply.insert(reply.end(), ack.begin(), ack.end());
    reply.insert(reply.end(), {'n', t::kIAC, t::kIAC, 'w'});
    s.Send(reply);
    s.Await({0x00, 0x01, 0x02});
  });
  NetPort port;
  ASSERT_TRUE(port.Open(server.Url()));
  ASSERT_TRUE(port.Flush(true, true));
  std::uint8_t buffer[8] = {};
  std::size_t total = 0;
  const auto end = Clock::now() + std::chrono::seconds(2);
  while (total < 3 && Clock::now() < end) {
    port.WaitReadable(100);
    const long n = port.Read(buffer + total, sizeof buffer - total);
    if (n > 0) total += static_cast<std::size_t>(n);
  }
  EXPECT_EQ(Bytes(buffer, buffer + total), (Bytes{'n', 0xFF, 'w'}));
  const Bytes done = {0x00, 0x01, 0x02};
  port.Write(done.data(), done.size());
  server.Join();
}

TEST(NetPort, TakesModemStateNotificationsSplitOverReads) {
  ScriptedServer server([](ScriptedServer& s) {
    s.Accept();
    for (const std::uint8_t b : Sub({107, t::comport::kModemCts | t::comport::kModemDsr})) {
      s.Send({b});
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    s.Send({'!'});
    s.Await({0x7E});
  });
  NetPort port;
  ASSERT_TRUE(port.Open(server.Url()));
  EXPECT_EQ(port.WaitReadable(2000), serialport::WaitResult::Ready);
  const auto lines = port.ModemLines();
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, serialport::kLineCts | serialport::kLineDsr);
  std::uint8_t c = 0;
  EXPECT_EQ(port.Read(&c, 1), 1);
  EXPECT_EQ(c, '!');
  const std::uint8_t bye = 0x7E;
  port.Write(&bye, 1);
  server.Join();
}

TEST(NetPort, AServerThatRefusesTheComPortOptionIsNoRfc2217Server) {
  ScriptedServer server([](ScriptedServer& s) {
    s.Await({t::kIAC, t::kWILL, t::kComPort});
    s.Send({t::kIAC, t::kDONT, t::kComPort});
    s.Await({0x01, 0x02, 0x03});  // until the client hangs up
  });
  NetPort port;
  const auto start = Clock::now();
  EXPECT_FALSE(port.Open(server.Url()));
  EXPECT_EQ(port.Problem(), serialport::NetProblem::NoComPort);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
  server.Join();
}

TEST(NetPort, DroppedMidReplyIsAHangUpThatKeepsTheCallersClock) {
  ScriptedServer server([](ScriptedServer& s) {
    s.Accept();
    if (!s.Await({'?'})) return;
    s.Send({'O'});
    s.HangUp();
  });
  NetPort port;
  ASSERT_TRUE(port.Open(server.Url()));
  const std::uint8_t ask = '?';
  EXPECT_EQ(port.Write(&ask, 1), 1);
  server.Join();
  std::uint8_t c = 0;
  EXPECT_EQ(port.WaitReadable(1000), serialport::WaitResult::Ready);
  EXPECT_EQ(port.Read(&c, 1), 1);
  const auto start = Clock::now();
  EXPECT_EQ(port.WaitReadable(150), serialport::WaitResult::Gone);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_TRUE(port.Gone());
  EXPECT_EQ(port.Read(&c, 1), -1);
}

// Servers that send without end. The port never holds more than its limit unread, every
// call returns, the open ends within its limits, and what went wrong is told with the URL.
using Kind = nettest::HostileServer::Kind;
using serialport::NetProblem;

struct Hostile {
  const char* name;
  Kind kind;
  bool rfc2217;
  bool agreeFirst;
  NetProblem problem;  // None: it opens
  long openMs;         // the open ends within this
  const char* told;    // a notice that holds this, told once; "" for none
};

void PrintTo(const Hostile& h, std::ostream* os) {
  *os << h.name;
}

class HostileServers : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileServers, NeverMakeThePortHoldMoreThanItsLimit) {
  const Hostile& h = GetParam();
  nettest::HostileServer server(h.kind, h.agreeFirst);
  const std::string url = server.Url(h.rfc2217);
  NetPort port;
  std::vector<std::string> told;
  port.SetNotice([&](const std::string& text) { told.push_back(text); });
  auto start = Clock::now();
  const bool opened = port.Open(url);
  const auto openMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  EXPECT_LT(openMs, h.openMs);
  EXPECT_EQ(port.Problem(), h.problem);
  EXPECT_LE(port.ProblemWords().size(), NetPort::kWordsMax);
  ASSERT_EQ(opened, h.problem == NetProblem::None);
  if (opened) {
    ASSERT_TRUE(port.Configure(At38400()));
    ASSERT_TRUE(port.Flush(true, true));
    const std::uint8_t ask[] = {'?', '\r'};
    port.Write(ask, sizeof ask);
    // As the driver reads: a look at the count, a read of a few bytes, a wait.
    start = Clock::now();
    std::uint64_t taken = 0;
    for (int i = 0; i < 2000 && Clock::now() - start < std::chrono::milliseconds(700); ++i) {
      const auto queued = port.InQueue();
      if (!queued) break;
      ASSERT_LE(*queued, serialport::NetReceiver::kHeldLimit);
      std::uint8_t reply[3];
      const long n = port.Read(reply, sizeof reply);
      if (n > 0) taken += static_cast<std::uint64_t>(n);
      if (port.WaitReadable(5) == serialport::WaitResult::Gone) break;
    }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    // It did send without end: far more than the reader took and the port may hold. On a
    // loaded machine the reads can run ahead of the server's thread counting what it sent,
    // so its count is awaited, within the kernel's buffers it can always fill.
    const std::uint64_t far = taken + 4 * serialport::NetReceiver::kHeldLimit;
    for (const auto until = Clock::now() + std::chrono::seconds(3);
         server.Sent() <= far && Clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(server.Sent(), far);
  }
  port.Close();
  if (*h.told == 0) {
    for (const auto& t : told) EXPECT_EQ(t.find("malformed"), std::string::npos) << t;
    for (const auto& t : told) EXPECT_EQ(t.find("dropped"), std::string::npos) << t;
  } else {
    EXPECT_EQ(std::count_if(told.begin(), told.end(),
                            [&](const std::string& t) {
                              return t.starts_with(url + ": ") &&
                                     t.find(h.told) != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(told);
  }
}

constexpr const char* kDropped = "bytes that were not read; what came beyond them was dropped";
constexpr const char* kMalformed = "the server sent a malformed Telnet sequence";

INSTANTIATE_TEST_SUITE_P(
    Receive, HostileServers,
    ::testing::Values(
        // This stream's subnegotiations end in time, and it never agrees.
        Hostile{"rfc2217_random_bytes", Kind::RandomBytes, true, false, NetProblem::NoNegotiation,
                2600, kDropped},
        Hostile{"tcp_random_bytes", Kind::RandomBytes, false, false, NetProblem::None, 1000,
                kDropped},
        Hostile{"rfc2217_ff_run", Kind::FfRun, true, false, NetProblem::NoNegotiation, 2600,
                kDropped},
        Hostile{"tcp_ff_run", Kind::FfRun, false, false, NetProblem::None, 1000, kDropped},
        Hostile{"rfc2217_endless_subnegotiation", Kind::EndlessSubnegotiation, true, false,
                NetProblem::Malformed, 1000, ""},
        Hostile{"rfc2217_endless_options", Kind::EndlessOptions, true, false, NetProblem::Malformed,
                1000, ""},
        Hostile{"rfc2217_endless_nops", Kind::EndlessNops, true, false, NetProblem::NoNegotiation,
                2600, ""},
        Hostile{"rfc2217_flood_after_negotiation", Kind::Letters, true, true, NetProblem::None,
                1000, kDropped},
        Hostile{"rfc2217_ff_run_after_negotiation", Kind::FfRun, true, true, NetProblem::None, 1000,
                kDropped},
        // Once open, a malformed stream ends the connection as a hang-up, and is told.
        Hostile{"rfc2217_endless_subnegotiation_after_negotiation", Kind::EndlessSubnegotiation,
                true, true, NetProblem::None, 1000, kMalformed},
        Hostile{"rfc2217_endless_options_after_negotiation", Kind::EndlessOptions, true, true,
                NetProblem::None, 1000, kMalformed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
