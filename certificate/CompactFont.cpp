/*
 * Expands a font's Unicode cmap into one glyph per BMP character, encodes that mapping again in
 * fewer segments, and builds a new font file around it. TablesOf, UnicodeCmap and Decode do the
 * reading; CompactFont then runs Layout and Encode with several thresholds and decodes each result
 * again to prove it equal. The tables are views into the caller's bytes, which must outlive them.
 */
#include "CompactFont.h"

#include <array>
#include <cstdint>
#include <vector>

namespace certificate {

namespace {

constexpr std::size_t kCodes = 0x10000;

// Big-endian read that gives nothing when it would pass the end. The position is compared before
// the subtraction, which would otherwise wrap round.
std::optional<std::uint16_t> U16(std::string_view b, std::size_t at) {
  if (at > b.size() || b.size() - at < 2) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) << 8 |
                                    static_cast<unsigned char>(b[at + 1]));
}

std::optional<std::uint32_t> U32(std::string_view b, std::size_t at) {
  const auto hi = U16(b, at);
  const auto lo = U16(b, at + 2);
  if (!hi || !lo) return std::nullopt;
  return static_cast<std::uint32_t>(*hi) << 16 | *lo;
}

void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

struct Table {
  std::uint32_t tag = 0;
  std::string_view bytes;
};

// The face's tables; table offsets in a collection count from the file's start.
std::optional<std::vector<Table>> TablesOf(std::string_view font, std::optional<unsigned> face) {
  std::size_t start = 0;
  // Only a collection has a list of faces; for a single font the face is ignored and the directory
  // starts at 0.
  if (font.substr(0, 4) == "ttcf") {
    const auto count = U32(font, 8);
    if (!count || face.value_or(0) >= *count) return std::nullopt;
    const auto at = U32(font, 12 + 4 * std::size_t{face.value_or(0)});
    if (!at) return std::nullopt;
    start = *at;
  }
  const auto count = U16(font, start + 4);
  if (!count) return std::nullopt;
  std::vector<Table> tables;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t record = start + 12 + 16 * i;
    const auto tag = U32(font, record);
    const auto offset = U32(font, record + 8);
    const auto length = U32(font, record + 12);
    // One entry that points outside the file rejects the whole font. The offset is tested first so
    // that the subtraction cannot wrap.
    if (!tag || !offset || !length || *offset > font.size() || font.size() - *offset < *length)
      return std::nullopt;
    tables.push_back({*tag, font.substr(*offset, *length)});
  }
  return tables;
}

// Packs the four letters as the file stores them: "cmap" becomes 0x636D6170. The fifth element of
// the array is the terminating null.
constexpr std::uint32_t Tag(const char (&name)[5]) {
  return static_cast<std::uint32_t>(name[0]) << 24 | static_cast<std::uint32_t>(name[1]) << 16 |
         static_cast<std::uint32_t>(name[2]) << 8 | static_cast<std::uint32_t>(name[3]);
}

// The (3, 1) format 4 subtable, as libharu chooses it: the first such.
std::optional<std::string_view> UnicodeCmap(const std::vector<Table>& tables) {
  for (const Table& t : tables) {
    if (t.tag != Tag("cmap")) continue;
    const auto count = U16(t.bytes, 2);
    for (std::size_t i = 0; count && i < *count; ++i) {
      const auto platform = U16(t.bytes, 4 + 8 * i);
      const auto encoding = U16(t.bytes, 6 + 8 * i);
      const auto offset = U32(t.bytes, 8 + 8 * i);
      if (!platform || !encoding || !offset || *offset >= t.bytes.size()) return std::nullopt;
      // The view runs on to the end of the cmap table, not of the subtable; Decode bounds it by
      // the subtable's own length field.
      if (*platform == 3 && *encoding == 1 && U16(t.bytes, *offset) == 4)
        return t.bytes.substr(*offset);
    }
  }
  return std::nullopt;
}

// Each character's glyph the way libharu's lookup finds it (HPDF_TTFontDef_GetGlyphid):
// the first segment whose end is not below it; its delta added to an array's entry too.
std::optional<std::vector<std::uint16_t>> Decode(std::string_view cmap, std::size_t* walk) {
  const auto length = U16(cmap, 2);
  const auto segX2 = U16(cmap, 6);
  if (!length || !segX2 || *segX2 == 0 || *length > cmap.size()) return std::nullopt;
  const std::size_t segs = *segX2 / 2;
  // Byte positions of the parallel arrays. With 2 segments: ends at 14, two bytes of padding,
  // starts at 20, deltas at 24, ranges at 28, glyph array at 32. The check that follows keeps them
  // all within the length, which is why the reads in the loop are dereferenced untested.
  const std::size_t ends = 14, starts = 16 + 2 * segs, deltas = starts + 2 * segs,
                    ranges = deltas + 2 * segs, array = ranges + 2 * segs;
  if (array > *length) return std::nullopt;
  const std::size_t arrayCount = (*length - array) / 2;
  std::vector<std::uint16_t> glyphs(kCodes, 0);
  std::size_t seg = 0;
  if (walk) *walk = 0;
  for (std::size_t u = 0; u < kCodes; ++u) {
    while (seg < segs && u > *U16(cmap, ends + 2 * seg)) ++seg;
    // seg only moves forward because u rises, but the cost counted is that of a search from the
    // first segment for each character: a character in the third segment adds 3.
    if (walk) *walk += seg + 1;
    if (seg == segs) continue;  // libharu reads one past the end here; no font of ours has it
    const std::uint16_t start = *U16(cmap, starts + 2 * seg);
    if (start > u) continue;
    const std::uint16_t delta = *U16(cmap, deltas + 2 * seg);
    const std::uint16_t range = *U16(cmap, ranges + 2 * seg);
    if (range == 0) {
      glyphs[u] = static_cast<std::uint16_t>(u + delta);
      continue;
    }
    // The range counts bytes from its own slot, so the slots left in the ranges are taken off.
    // With 3 segments, seg 1, range 4 and u at the start: 2 + 0 - 2 = 0, the array's first entry.
    // A range too small wraps to a huge index and is dropped by the next test.
    const std::size_t idx = range / 2 + (u - start) - (segs - seg);
    if (idx > arrayCount || idx >= arrayCount) continue;
    glyphs[u] = static_cast<std::uint16_t>(*U16(cmap, array + 2 * idx) + delta);
  }
  return glyphs;
}

struct Segment {
  std::uint32_t start = 0, end = 0;  // inclusive
  bool array = false;
};

// Runs of characters with glyphs at a constant offset; long ones kept as they are, short
// ones near each other (gap at most `gap` characters without a glyph) taken into one array.
std::vector<Segment> Layout(const std::vector<std::uint16_t>& glyphs, std::uint32_t longRun,
                            std::uint32_t gap) {
  std::vector<Segment> runs;
  // 0xFFFF is left out here because the closing segment added at the end always covers it.
  for (std::uint32_t u = 0; u < 0xFFFF;) {
    if (glyphs[u] == 0) {
      ++u;
      continue;
    }
    std::uint32_t end = u;
    // Offsets are taken modulo 65536, as the format's delta is: character 65 with glyph 36 and 66
    // with 37 both give 65507, so they share a run.
    const std::uint16_t offset = static_cast<std::uint16_t>(glyphs[u] - u);
    while (end + 1 < 0xFFFF && glyphs[end + 1] != 0 &&
           static_cast<std::uint16_t>(glyphs[end + 1] - (end + 1)) == offset)
      ++end;
    runs.push_back({u, end, false});
    u = end + 1;
  }
  std::vector<Segment> segments;
  for (const Segment& run : runs) {
    const bool isLong = run.end - run.start + 1 >= longRun;
    if (!segments.empty() && !isLong) {
      Segment& last = segments.back();
      // An array segment counts as short however long it has grown, so it can go on taking in
      // short runs. Characters in the gap get an array entry of 0 and stay without a glyph.
      const bool lastShort = last.array || last.end - last.start + 1 < longRun;
      if (lastShort && run.start - last.end - 1 <= gap) {
        last.end = run.end;
        last.array = true;
        continue;
      }
    }
    segments.push_back(run);
  }
  segments.push_back({0xFFFF, 0xFFFF, false});
  return segments;
}

std::string Encode(const std::vector<Segment>& segments, const std::vector<std::uint16_t>& glyphs) {
  const std::size_t segs = segments.size();
  std::size_t arrayCount = 0;
  for (const Segment& s : segments)
    if (s.array) arrayCount += s.end - s.start + 1;
  // 16 bytes of fixed fields, 8 for each segment, 2 for each array entry: 3 segments and 10
  // entries make 60. The length field has 16 bits, so a larger layout gives an empty string, which
  // CompactFont skips.
  const std::size_t length = 16 + 8 * segs + 2 * arrayCount;
  if (length > 0xFFFF) return {};
  std::string out;
  Put16(out, 4);
  Put16(out, static_cast<std::uint32_t>(length));
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(2 * segs));
  // Search fields from the largest power of two not above the segment count: 5 segments give power
  // 4 and selector 2, written as 8, 2 and 2.
  std::uint32_t power = 1, selector = 0;
  while (power * 2 <= segs) power *= 2, ++selector;
  Put16(out, 2 * power);
  Put16(out, selector);
  Put16(out, static_cast<std::uint32_t>(2 * segs - 2 * power));
  for (const Segment& s : segments) Put16(out, s.end);
  Put16(out, 0);
  for (const Segment& s : segments) Put16(out, s.start);
  for (const Segment& s : segments)
    Put16(out, s.array ? 0 : static_cast<std::uint16_t>(glyphs[s.start] - s.start));
  std::size_t at = 0;
  for (std::size_t i = 0; i < segs; ++i) {
    // The inverse of Decode's index: the slots from this one to the end of the ranges, plus the
    // entries earlier arrays took. Segment 1 of 3 after 10 entries gets 2 * (2 + 10) = 24.
    Put16(out, segments[i].array ? static_cast<std::uint32_t>(2 * (segs - i + at)) : 0);
    if (segments[i].array) at += segments[i].end - segments[i].start + 1;
  }
  for (const Segment& s : segments)
    if (s.array)
      for (std::uint32_t u = s.start; u <= s.end; ++u) Put16(out, glyphs[u]);
  return out;
}

// Bytes missing from the last word count as zero, so a table gives the same sum with or without
// its padding.
std::uint32_t Checksum(std::string_view bytes) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = word << 8 | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0);
    sum += word;
  }
  return sum;
}

}  // namespace

// Two big-endian bytes for each character, so the glyph of u is at 2 * u and a full result has
// 131072 bytes.
std::string GlyphsOf(std::string_view font, std::optional<unsigned> face) {
  const auto tables = TablesOf(font, face);
  if (!tables) return {};
  const auto cmap = UnicodeCmap(*tables);
  if (!cmap) return {};
  const auto glyphs = Decode(*cmap, nullptr);
  if (!glyphs) return {};
  std::string out;
  for (std::uint16_t g : *glyphs) Put16(out, g);
  return out;
}

std::optional<std::string> CompactFont(std::string_view font, std::optional<unsigned> face) {
  const auto tables = TablesOf(font, face);
  if (!tables) return std::nullopt;
  const auto cmap = UnicodeCmap(*tables);
  if (!cmap) return std::nullopt;
  std::size_t walk = 0;
  const auto glyphs = Decode(*cmap, &walk);
  if (!glyphs) return std::nullopt;

  // The shortest walk of a few layouts that fit a format 4 subtable's 64 KiB.
  std::string best;
  // Starting from the font's own walk means that a layout which is no shorter leaves best empty,
  // and no copy is made.
  std::size_t bestWalk = walk;
  for (const std::uint32_t longRun : {8u, 32u, 128u, 512u}) {
    for (const std::uint32_t gap : {16u, 64u, 256u, 1024u}) {
      std::string encoded = Encode(Layout(*glyphs, longRun, gap), *glyphs);
      if (encoded.empty()) continue;
      std::size_t w = 0;
      const auto again = Decode(encoded, &w);
      if (!again || *again != *glyphs) continue;  // never a font that maps otherwise
      if (w < bestWalk) bestWalk = w, best = std::move(encoded);
    }
  }
  if (best.empty()) return std::nullopt;

  std::string newCmap;
  Put16(newCmap, 0);
  Put16(newCmap, 1);
  Put16(newCmap, 3);
  Put16(newCmap, 1);
  // The subtable begins after 4 bytes of header and this one 8-byte record.
  Put32(newCmap, 12);
  newCmap += best;

  // The same tables in the same order, each on a four-byte boundary, their checksums and
  // the head's adjustment made again.
  std::vector<Table> out = *tables;
  // The table now views newCmap, which must stay unchanged until the file is written.
  for (Table& t : out)
    if (t.tag == Tag("cmap")) t.bytes = newCmap;
  std::string file;
  Put32(file, 0x00010000);
  const std::size_t count = out.size();
  Put16(file, static_cast<std::uint32_t>(count));
  std::uint32_t power = 1, selector = 0;
  while (power * 2 <= count) power *= 2, ++selector;
  Put16(file, 16 * power);
  Put16(file, selector);
  Put16(file, static_cast<std::uint32_t>(16 * count - 16 * power));
  std::size_t offset = 12 + 16 * count;
  std::size_t headAt = 0;
  for (const Table& t : out) {
    Put32(file, t.tag);
    std::string body(t.bytes);
    // The head's checksum is taken with its adjustment field as zero, because that field is only
    // known once the whole file is there.
    if (t.tag == Tag("head") && body.size() >= 12) body.replace(8, 4, 4, '\0');
    Put32(file, Checksum(body));
    Put32(file, static_cast<std::uint32_t>(offset));
    Put32(file, static_cast<std::uint32_t>(t.bytes.size()));
    // The directory states the true size while the offset moves on by the padded one: 10 bytes
    // take 12. The loop that appends the bodies must pad in the same way.
    offset += (t.bytes.size() + 3) / 4 * 4;
  }
  for (const Table& t : out) {
    if (t.tag == Tag("head")) headAt = file.size();
    file.append(t.bytes);
    file.append((4 - t.bytes.size() % 4) % 4, '\0');
  }
  // Tables start past the directory, so 0 can only mean that no head table was met.
  if (headAt != 0 && file.size() >= headAt + 12) {
    // The field is cleared before the sum over the file, since the old value would otherwise count
    // towards the new one. The subtraction may wrap, as intended for 32-bit sums.
    file.replace(headAt + 8, 4, 4, '\0');
    std::string adjustment;
    Put32(adjustment, 0xB1B0AFBAu - Checksum(file));
    file.replace(headAt + 8, 4, adjustment);
  }
  return file;
}

}  // namespace certificate
