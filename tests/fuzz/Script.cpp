#include "Script.h"

#include <array>

namespace fuzz {

namespace {

// Reads the input front to back; past its end every byte reads as 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  std::uint8_t Byte() { return AtEnd() ? 0 : data_[pos_++]; }
  std::uint32_t Word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Mostly digits and signs, so that the checks behind the conversion are reached.
std::string Text(Reader& in) {
  static constexpr char kAlphabet[] = "0123456789+-0123456789 A.$05";
  const int length = in.Byte() % 10;
  std::string text;
  for (int i = 0; i < length; ++i) text += kAlphabet[in.Byte() % (sizeof kAlphabet - 1)];
  return text;
}

}  // namespace

std::uint32_t PauseOf(std::uint8_t code) {
  // Either side of every limit the operations and the send use, and far beyond them.
  static constexpr std::array<std::uint32_t, 24> kEdges = {
      99,   100,  101,  102,  499, 500, 501,  502,  1999, 2000, 2001,  2002,
      5999, 6000, 6001, 6002, 150, 250, 1000, 3000, 7000, 9000, 12001, 60000};
  if (code < 200) return code;
  return kEdges[(code - 200) % kEdges.size()];
}

Script Decode(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  Script s;
  s.op = static_cast<Operation>(in.Byte() % 5);
  s.startTick = in.Word();
  const std::uint8_t wake = in.Byte();
  s.wakeStepMs = wake < 128 ? 0 : wake - 127u;
  const std::uint8_t hang = in.Byte();
  if (hang >= 224) s.hangUpMs = 1 + (hang - 224u) * 200u + PauseOf(in.Byte());
  const std::uint8_t flags = in.Byte();
  switch (s.op) {
    case Operation::Check:
      s.port = static_cast<PortOutcome>((flags & 3) % 3);
      s.speedBox = ((flags >> 2) & 3) % 3;
      s.portIndex = in.Byte() % 21;
      s.lastFailed = (flags >> 4) & 1;
      break;
    case Operation::WriteSettings:
      // One step outside each list on both ends.
      s.rateIndex = in.Byte() % 13 - 1;
      s.pointIndex = in.Byte() % 8 - 1;
      s.fullScaleText = Text(in);
      break;
    case Operation::LoadCal:
      s.loadText = Text(in);
      break;
    case Operation::ReadSettings:
    case Operation::ZeroCal:
      break;
  }
  if (s.op != Operation::Check) {
    // Mostly open, since that is where the exchanges are.
    s.portOpen = (flags & 7) != 0;
    s.lastFailed = (flags >> 3) & 1;
  }
  while (!in.AtEnd()) {
    Exchange e;
    const std::uint8_t head = in.Byte();
    const int chunks = head & 7;
    if (head & 8) e.sendStallMs = PauseOf(in.Byte());
    e.writePiece = (head >> 4) & 3;
    e.stallAsFullQueue = (head >> 6) & 1;
    if (head & 0x80) e.holdMs = PauseOf(in.Byte());
    for (int i = 0; i < chunks && !in.AtEnd(); ++i) {
      Chunk c;
      c.pauseMs = PauseOf(in.Byte());
      const int length = in.Byte() % 24;
      for (int j = 0; j < length; ++j) c.bytes.push_back(in.Byte());
      e.reply.push_back(std::move(c));
    }
    s.exchanges.push_back(std::move(e));
  }
  return s;
}

}  // namespace fuzz
