#include "Chain.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "ReaderBackEnd.h"
#include "Sha256.h"

namespace record {

namespace {

// Most lines are shorter than the first block; a longer one doubles it.
constexpr std::uint64_t kFirstBlock = 4 * 1024;

// The file's last bytes, grown backwards a block at a time.
class Tail {
 public:
  Tail(std::uint64_t size, const ReadAt& read) : size_(size), start_(size), read_(read) {}

  std::string_view Bytes() const { return bytes_; }
  bool AtFileStart() const { return start_ == 0; }
  bool Full() const { return size_ - start_ >= kTailLimit; }

  // Reads another block in front of what is held, as large as that; false when a read
  // failed.
  bool Grow() {
    const std::uint64_t block =
        std::min(std::max<std::uint64_t>(kFirstBlock, bytes_.size()), start_);
    std::string more(block, '\0');
    if (block > 0 && !read_(start_ - block, block, more.data())) return false;
    start_ -= block;
    bytes_.insert(0, more);
    return true;
  }

 private:
  std::uint64_t size_;
  std::uint64_t start_;
  const ReadAt& read_;
  std::string bytes_;
};

// The seq a line carries, if it is a JSON object with a whole-number seq.
std::optional<std::int64_t> SeqOf(reading::LineParser& parser, std::string_view line) {
  const reading::Loaded copy = reading::CopyForParsing(line);
  fields::LinkFields link;
  if (!parser.ParseLink(copy.bytes, link) || !link.object) return std::nullopt;
  return link.seq;
}

}  // namespace

std::optional<NextLink> NextLinkOf(std::uint64_t size, const ReadAt& read) {
  NextLink next;
  if (size == 0) return next;
  Tail tail(size, read);
  if (!tail.Grow()) return std::nullopt;
  next.torn = tail.Bytes().back() != '\n';

  reading::LineParser parser;
  // The lines from the last one back: end is where the line ends (its line end or the
  // file's end), counted from the end of the file.
  std::uint64_t fromEnd = next.torn ? 0 : 1;
  std::int64_t after = 0;  // lines passed that carry no seq
  for (;;) {
    std::string_view bytes = tail.Bytes();
    const std::size_t end = bytes.size() - fromEnd;
    const std::size_t cut = end == 0 ? std::string_view::npos : bytes.rfind('\n', end - 1);
    if (cut == std::string_view::npos && !tail.AtFileStart()) {
      if (tail.Full()) return NextLink{1, std::nullopt, next.torn};
      if (!tail.Grow()) return std::nullopt;
      continue;
    }
    const std::size_t begin = cut == std::string_view::npos ? 0 : cut + 1;
    const std::string_view line = bytes.substr(begin, end - begin);
    if (after == 0) next.prev = LineHash(line);
    if (const auto seq = SeqOf(parser, line); seq && *seq >= 1 && *seq < INT64_MAX - after) {
      next.seq = *seq + after + 1;
      return next;
    }
    if (begin == 0) break;  // the file's first line: no chain yet
    ++after;
    fromEnd = bytes.size() - cut;
  }
  return NextLink{1, std::nullopt, next.torn};
}

}  // namespace record
