// The network port's receive path alone (NetReceiver), fed the server's bytes in any cut:
// the reader gets the data in order and nothing else, never more is held than its limit
// (what comes beyond is counted as overrun, never kept), discarding drops what comes while
// it is on, a malformed Telnet sequence stops everything behind it, and each option is
// answered at most once.
//
// Input: a flags byte (bit 0 rfc2217, else raw; bit 1 a purge's acknowledgement ends the
// discarding, as the port does), then operations, each a byte whose low 3 bits say which:
//   0-2 feed: a length byte and that many bytes, fed (byte >> 3) + 1 times in a row;
//   3 read: the next byte times 1 (bit 3 clear) or 64 (set) bytes asked for;
//   4 purge what is held; 5 discarding on; 6 discarding off;
//   7 the held text, of at most the next byte characters.
#include <deque>
#include <string>
#include <vector>

#include "Answers.h"
#include "NetReceiver.h"
#include "Property.h"
#include "TelnetModel.h"

namespace {

using serialport::NetReceiver;

constexpr std::uint8_t kPurgeAck = telnet::comport::kServerOffset + telnet::comport::kPurgeData;

struct Op {
  std::uint8_t kind = 0;
  std::size_t from = 0, to = 0;  // feed: the stream's bytes it feeds
  std::size_t count = 0;         // read, held text
};

class Run {
 public:
  Run(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    std::size_t i = 0;
    const std::uint8_t flags = size > 0 ? data[i++] : 0;
    rfc2217_ = flags & 1;
    acksEndDiscarding_ = flags & 2;
    while (i < size) {
      const std::uint8_t head = data[i++];
      Op op{static_cast<std::uint8_t>(head & 7)};
      const std::size_t arg = i < size ? data[i++] : 0;
      if (op.kind <= 2) {
        const std::size_t n = std::min(arg, size - i);
        for (int repeat = 0; repeat <= head >> 3; ++repeat) {
          op.from = stream_.size();
          stream_.insert(stream_.end(), data + i, data + i + n);
          op.to = stream_.size();
          ops_.push_back(op);
        }
        i += n;
      } else {
        op.count = op.kind == 3 && (head & 8) ? arg * 64 : arg;
        ops_.push_back(op);
      }
    }
    if (rfc2217_) {
      meaning_ =
          fuzz::ReadTelnet(stream_, {telnet::kMaxSubnegotiation, telnet::kMaxNegotiationRun});
    } else {
      meaning_.data = stream_;
      for (std::size_t k = 0; k < stream_.size(); ++k) meaning_.dataEnd.push_back(k + 1);
    }
  }

  void Go() {
    NetReceiver in(rfc2217_);
    in.SetComPortHandler([&](const std::vector<std::uint8_t>& payload) {
      if (acksEndDiscarding_ && !payload.empty() && payload[0] == kPurgeAck)
        in.SetDiscarding(false);
    });
    if (rfc2217_) in.Offer();
    TakeReplies(in);
    std::vector<std::uint8_t> buffer;
    for (const Op& op : ops_) {
      switch (op.kind) {
        case 0:
        case 1:
        case 2:
          in.Feed(stream_.data() + op.from, op.to - op.from);
          Model(op.to);
          break;
        case 3: {
          // Never a null buffer: the port's callers always pass one, even when asking for 0.
          buffer.assign(op.count + 1, 0);
          const std::size_t n = in.Read(buffer.data(), op.count);
          if (n != std::min(op.count, held_.size()))
            Broken("a read of " + std::to_string(op.count) + " gave " + std::to_string(n) +
                   " bytes with " + std::to_string(held_.size()) + " held");
          for (std::size_t k = 0; k < n; ++k, held_.pop_front())
            if (buffer[k] != held_.front()) Broken("a read gave bytes other than the data sent");
          break;
        }
        case 4:
          in.DropHeld();
          held_.clear();
          break;
        case 5:
        case 6:
          in.SetDiscarding(op.kind == 5);
          discarding_ = op.kind == 5;
          break;
        case 7: {
          const std::string text = in.HeldText(op.count);
          if (text.size() > op.count) Broken("the held text is longer than asked for");
          for (const char c : text)
            if (c < 0x20 || c > 0x7E)
              Broken("the held text is no plain text: " + fuzz::Escaped(text));
          break;
        }
      }
      Check(in);
      TakeReplies(in);
    }
    if (!rfc2217_ && !replies_.empty()) Broken("answers to a raw server");
    if (const auto fault = fuzz::AnswerFault(replies_)) Broken(*fault);
  }

 private:
  [[noreturn]] void Broken(const std::string& what) const { fuzz::Broken(what, data_, size_); }

  void TakeReplies(NetReceiver& in) {
    auto& replies = in.Replies();
    replies_.insert(replies_.end(), replies.begin(), replies.end());
    replies.clear();
  }

  void Hold(std::uint8_t byte) {
    if (discarding_) return;
    if (held_.size() < NetReceiver::kHeldLimit)
      held_.push_back(byte);
    else
      ++overrun_;
  }

  // What the receiver must hold once the stream up to offset is fed: data and commands
  // in their order, a purge's acknowledgement ending the discarding where it came.
  void Model(std::size_t offset) {
    const auto& cs = meaning_.commands;
    for (;;) {
      const bool dataNext =
          data_taken_ < meaning_.data.size() && meaning_.dataEnd[data_taken_] <= offset;
      const bool commandNext = commands_taken_ < cs.size() && cs[commands_taken_].end <= offset;
      if (commandNext && (!dataNext || cs[commands_taken_].dataAt <= data_taken_)) {
        const auto& c = cs[commands_taken_++];
        if (c.verb == telnet::kDO && c.option == telnet::kComPort) accepted_ = true;
        if (c.verb == telnet::kDONT && c.option == telnet::kComPort) refused_ = true;
        if (acksEndDiscarding_ && c.verb == telnet::kSB && c.option == telnet::kComPort &&
            !c.payload.empty() && c.payload[0] == kPurgeAck)
          discarding_ = false;
      } else if (dataNext) {
        Hold(meaning_.data[data_taken_++]);
      } else {
        break;
      }
    }
    fed_ = offset;
  }

  void Check(const NetReceiver& in) const {
    if (in.Available() != held_.size())
      Broken("holds " + std::to_string(in.Available()) + " bytes, not " +
             std::to_string(held_.size()));
    if (in.Available() > NetReceiver::kHeldLimit) Broken("holds more than its limit");
    if (in.Overrun() != overrun_)
      Broken("counts " + std::to_string(in.Overrun()) + " bytes overrun, not " +
             std::to_string(overrun_));
    const bool malformed = meaning_.malformedAt && *meaning_.malformedAt < fed_;
    if (in.Malformed() != malformed)
      Broken(malformed ? "a malformed Telnet sequence went unnoticed"
                       : "a well-formed stream taken as malformed");
    if (in.ComPortAccepted() != accepted_ || in.ComPortRefused() != refused_)
      Broken("the COM-PORT-OPTION's answer is not the server's");
    if (in.Discarding() != discarding_) Broken("discarding where it should not, or the reverse");
  }

  const std::uint8_t* data_;
  std::size_t size_;
  bool rfc2217_ = false, acksEndDiscarding_ = false;
  std::vector<std::uint8_t> stream_;
  std::vector<Op> ops_;
  fuzz::TelnetMeaning meaning_;

  std::deque<std::uint8_t> held_;
  std::uint64_t overrun_ = 0;
  bool discarding_ = false, accepted_ = false, refused_ = false;
  std::size_t data_taken_ = 0, commands_taken_ = 0, fed_ = 0;
  std::vector<std::uint8_t> replies_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run(data, size).Go();
  return 0;
}
