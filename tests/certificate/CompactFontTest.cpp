// The font's quick copy: the same glyph for every character in far fewer cmap segments, the
// other tables untouched, a font it cannot read left alone, and the copy kept between runs.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "CertificateFont.h"
#include "CompactFont.h"

namespace certificate {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Reads a big-endian number, as TrueType stores them: bytes 01 02 give 0x0102, or 258. The
// unsigned cast keeps bytes from 0x80 up from being sign-extended, and at() throws on an offset
// past the end.
std::uint32_t Get(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}

// Get's counterpart: it fills from the last byte back to the first, taking the low eight bits each
// time. Bits of v that do not fit into the given bytes are dropped.
void Set(std::string& b, std::size_t at, int bytes, std::uint32_t v) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) b.at(at + i) = static_cast<char>(v & 0xFF);
}

// A .ttf's tables by tag, as read here rather than by the code under test.
std::map<std::string, std::string> Tables(const std::string& font) {
  // The table count is at byte 4 and the 16-byte records begin at byte 12, each with its tag at 0,
  // offset at 8 and length at 12. The header is taken from byte 0, so this works for a plain .ttf
  // and not for a collection.
  std::map<std::string, std::string> tables;
  for (std::uint32_t i = 0; i < Get(font, 4, 2); ++i) {
    const std::size_t record = 12 + 16 * i;
    tables[font.substr(record, 4)] =
        font.substr(Get(font, record + 8, 4), Get(font, record + 12, 4));
  }
  return tables;
}

// The segments of the (3, 1) format 4 subtable: what libharu walks for each character.
std::size_t Segments(const std::string& font) {
  // The cmap has its subtable count at byte 2 and 8-byte encoding records from byte 4: platform,
  // encoding, then an offset from the start of the cmap. A format 4 subtable stores twice its
  // segment count at byte 6, hence the division by 2.
  const std::string cmap = Tables(font).at("cmap");
  for (std::uint32_t i = 0; i < Get(cmap, 2, 2); ++i) {
    const std::size_t offset = Get(cmap, 8 + 8 * i, 4);
    if (Get(cmap, 4 + 8 * i, 2) == 3 && Get(cmap, 6 + 8 * i, 2) == 1 && Get(cmap, offset, 2) == 4)
      return Get(cmap, offset + 6, 2) / 2;
  }
  return 0;
}

class CompactFontTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running. A machine without a suitable font
  // therefore fails these tests instead of skipping them.
  void SetUp() override {
    const auto font = SystemFont();
    ASSERT_TRUE(font) << FontsLookedFor();
    // Get and Tables read the font's header at byte 0, where a collection has a header of another
    // kind.
    ASSERT_FALSE(font->index) << "the cases below take a .ttf";
    file_ = font->file;
    font_ = ReadFile(file_);
    ASSERT_GT(font_.size(), 1000000u);
  }

  std::string file_;
  std::string font_;
};

TEST_F(CompactFontTest, EveryCharacterKeepsItsGlyphInFewSegments) {
  const auto compact = CompactFont(font_, std::nullopt);
  ASSERT_TRUE(compact);
  // Two bytes for each of the 65536 code points, so the glyph of character u stands at 2 * u.
  const std::string before = GlyphsOf(font_, std::nullopt);
  ASSERT_EQ(before.size(), 2u * 65536);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 128 KiB.
  EXPECT_TRUE(GlyphsOf(*compact, std::nullopt) == before) << "a character changed its glyph";
  // Hiragana, a kanji and a full-width letter do have glyphs: the map compared is no blank.
  for (const std::uint32_t u : {0x3042u, 0x6821u, 0xFF21u}) EXPECT_NE(Get(before, 2 * u, 2), 0u);
  // The source must be heavily split to begin with, or the small count below would prove nothing.
  EXPECT_GT(Segments(font_), 1000u);
  EXPECT_LT(Segments(*compact), 64u);

  auto original = Tables(font_);
  auto made = Tables(*compact);
  ASSERT_EQ(made.size(), original.size());
  // With the table counts equal, finding each original tag unchanged also rules out an added
  // table. made[tag] yields an empty string for a missing tag, so a dropped table shows up as
  // changed.
  for (const auto& [tag, bytes] : original) {
    if (tag == "cmap" || tag == "head") continue;
    EXPECT_TRUE(made[tag] == bytes) << tag << " changed";
  }
  // The head differs only in the file's checksum adjustment, which sums the file to the
  // magic number.
  std::string head = made.at("head");
  std::string old = original.at("head");
  // The adjustment is the four bytes at offset 8 of head; zeroing it in both leaves the rest to be
  // compared.
  Set(head, 8, 4, 0);
  Set(old, 8, 4, 0);
  EXPECT_TRUE(head == old);
  std::uint32_t sum = 0;
  // Three zero bytes let the last word be read whole when the size is no multiple of 4. The sum is
  // meant to wrap at 32 bits.
  const std::string padded = *compact + std::string(3, '\0');
  for (std::size_t i = 0; i < compact->size(); i += 4) sum += Get(padded, i, 4);
  EXPECT_EQ(sum, 0xB1B0AFBAu);
}

TEST_F(CompactFontTest, AFaceOfACollectionIsCopiedAsAFontOfItsOwn) {
  // The font as the one face of a collection: a header in front, every table's offset moved.
  std::string ttc = "ttcf";
  // Version 1.0, one face, and that face's offset, 0x10. With the tag this makes a header of 16
  // bytes. The length is passed because the literal contains zero bytes.
  ttc.append("\0\1\0\0\0\0\0\1\0\0\0\x10", 12);
  std::string face = font_;
  // Table offsets in a collection count from the start of the file, not of the face, so each grows
  // by the 16 bytes put in front.
  for (std::uint32_t i = 0; i < Get(face, 4, 2); ++i)
    Set(face, 12 + 16 * i + 8, 4, Get(face, 12 + 16 * i + 8, 4) + 16);
  ttc += face;
  const auto compact = CompactFont(ttc, 0u);
  ASSERT_TRUE(compact);
  // The copy starts with the TrueType version instead of "ttcf", and is then read without a face
  // index.
  EXPECT_EQ(compact->substr(0, 4), std::string("\0\1\0\0", 4));
  EXPECT_TRUE(GlyphsOf(*compact, std::nullopt) == GlyphsOf(font_, std::nullopt));
  EXPECT_FALSE(CompactFont(ttc, 1u)) << "a face the collection does not have";
}

TEST_F(CompactFontTest, WhatIsNoFontOrHasNoUnicodeCmapIsLeftAlone) {
  // Finds where the cmap's table record starts. Records begin at byte 12, so 0 can stand for not
  // found.
  const std::size_t cmapRecord = [&] {
    for (std::uint32_t i = 0; i < Get(font_, 4, 2); ++i)
      if (font_.substr(12 + 16 * i, 4) == "cmap") return std::size_t{12 + 16 * i};
    return std::size_t{0};
  }();
  ASSERT_NE(cmapRecord, 0u);
  const std::size_t cmapAt = Get(font_, cmapRecord + 8, 4);
  const struct {
    const char* name;
    std::function<std::string()> make;
  } cases[] = {
      {"nothing", [] { return std::string(); }},
      {"a few bytes", [] { return std::string("\0\1\0\0\0", 5); }},
      {"text", [] { return std::string("this is no TrueType font\n"); }},
      {"cut short in its tables", [&] { return font_.substr(0, font_.size() / 2); }},
      {"cut short in its table records", [&] { return font_.substr(0, 40); }},
      {"no cmap",
       [&] {
         std::string f = font_;
         // The new tag has the same length, so nothing else in the file moves and just the lookup
         // by name fails.
         f.replace(cmapRecord, 4, "cmaq");
         return f;
       }},
      {"no Unicode subtable",
       [&] {
         std::string f = font_;
         for (std::uint32_t i = 0; i < Get(f, cmapAt + 2, 2); ++i)
           Set(f, cmapAt + 4 + 8 * i, 2, 7);  // a platform that is none
         return f;
       }},
      {"more segments than the subtable holds",
       [&] {
         std::string f = font_;
         for (std::uint32_t i = 0; i < Get(f, cmapAt + 2, 2); ++i) {
           const std::size_t sub = cmapAt + Get(f, cmapAt + 8 + 8 * i, 4);
           // 0xFFFE means 32767 segments. At 8 bytes each they need 262136 bytes, while the 16-bit
           // length of a format 4 subtable ends at 65535.
           if (Get(f, sub, 2) == 4) Set(f, sub + 6, 2, 0xFFFE);
         }
         return f;
       }},
      {"a subtable offset past the cmap",
       [&] {
         std::string f = font_;
         // Bytes 8 and 16 of the cmap are the offset fields of its first and second encoding
         // records.
         Set(f, cmapAt + 8, 4, 0xFFFFFF);
         Set(f, cmapAt + 16, 4, 0xFFFFFF);
         return f;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = c.make();
    EXPECT_FALSE(CompactFont(bytes, std::nullopt));
    // Asked for as face 0 of a collection, the same bytes must be refused too.
    EXPECT_FALSE(CompactFont(bytes, 0u));
  }
}

// The cache folder as the environment names it, for one test.
class CacheHome {
 public:
  // The old value is copied into a string, because the pointer from getenv may not outlive the
  // setenv below. An unset variable stays apart from an empty one, so the destructor can put back
  // either state.
  explicit CacheHome(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("XDG_CACHE_HOME")) old_ = old;
    if (value)
      ::setenv("XDG_CACHE_HOME", value->c_str(), 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
  }
  ~CacheHome() {
    if (old_)
      ::setenv("XDG_CACHE_HOME", old_->c_str(), 1);
    else
      ::unsetenv("XDG_CACHE_HOME");
  }
  CacheHome(const CacheHome&) = delete;
  CacheHome& operator=(const CacheHome&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST_F(CompactFontTest, TheCopyIsMadeOnceKeptAndMadeAgainForAnotherFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path root = dir.path().toStdString();
  const CacheHome home((root / "cache").string());
  const fs::path fonts = root / "cache" / "nxr4cal" / "fonts";
  const fs::path source = root / "ipag.ttf";
  // The test works on its own copy of the font, which it can change later.
  WriteFile(source, font_);

  const Font first = QuickFont(Font{source.string(), std::nullopt});
  // QuickFont hands back the source path when it has no copy, so a different path means that one
  // was made.
  ASSERT_NE(first.file, source.string());
  EXPECT_EQ(fs::path(first.file).parent_path(), fonts);
  EXPECT_TRUE(GlyphsOf(ReadFile(first.file), std::nullopt) == GlyphsOf(font_, std::nullopt));

  // Kept: the next run takes it as it is.
  const auto made = fs::last_write_time(first.file);
  EXPECT_EQ(QuickFont(Font{source.string(), std::nullopt}).file, first.file);
  // An unchanged write time shows that the file was reused, not rewritten with the same content.
  EXPECT_EQ(fs::last_write_time(first.file), made);

  // Spoilt in the cache, cut short or changed: made again, never handed to libharu.
  for (const std::string& spoilt : {std::string("spoilt"), ReadFile(first.file).substr(0, 1000)}) {
    // The list is built before the loop starts, so its second entry is the first 1000 bytes of the
    // good copy, not of the text written in the first round.
    WriteFile(first.file, spoilt);
    const Font again = QuickFont(Font{source.string(), std::nullopt});
    ASSERT_NE(again.file, source.string());
    EXPECT_TRUE(GlyphsOf(ReadFile(again.file), std::nullopt) == GlyphsOf(font_, std::nullopt));
  }

  // The font file changed: a copy of its own, and the old one goes.
  WriteFile(source, font_ + std::string(4, '\0'));
  // The four zero bytes lie behind the font's tables, so it still reads as the same font, but the
  // file differs and its copy gets another path.
  const Font second = QuickFont(Font{source.string(), std::nullopt});
  EXPECT_NE(second.file, first.file);
  EXPECT_TRUE(fs::exists(second.file));
  EXPECT_FALSE(fs::exists(first.file));
  EXPECT_EQ(std::distance(fs::directory_iterator(fonts), fs::directory_iterator()), 1);
}

TEST_F(CompactFontTest, WithoutACopyTheFontItselfIsUsed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path root = dir.path().toStdString();
  WriteFile(root / "a-file", "x");
  WriteFile(root / "not-a-font.ttf", "this is no TrueType font\n");
  const struct {
    const char* name;
    std::string cache;
    std::string font;
  } cases[] = {
      {"the cache folder cannot be made", (root / "a-file").string(), file_},
      {"the font cannot be read", (root / "cache").string(), (root / "missing.ttf").string()},
      {"the font is none", (root / "cache").string(), (root / "not-a-font.ttf").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CacheHome home(c.cache);
    // In each case the path comes back as given, even for a font file that does not exist.
    EXPECT_EQ(QuickFont(Font{c.font, std::nullopt}).file, c.font);
  }
}

}  // namespace
}  // namespace certificate
