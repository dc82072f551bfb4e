#pragma once

#include <optional>
#include <string>
#include <string_view>

// libharu, on taking a TrueType font for UTF-8 text, looks up the glyph of every one of the
// 65 536 characters of the BMP, each by a walk through the font's Unicode cmap segment by
// segment: IPA Gothic has some 5 000 of them, and this walk alone was two thirds of a
// certificate's time. The same font with that cmap rewritten in a few hundred segments
// (runs of a constant glyph offset, and arrays where the runs are short) maps every
// character to the same glyph, as libharu reads a cmap, and is walked in a few
// milliseconds.
namespace certificate {

// The font (a .ttf, or face `face` of a .ttc) as a .ttf with only that cmap (platform 3,
// encoding 1, format 4), rewritten; every other table as it was. None when the font has no
// such cmap, it is not well formed, or the rewritten one would be no shorter to walk.
std::optional<std::string> CompactFont(std::string_view font, std::optional<unsigned> face);

// The glyph of each BMP character as libharu finds it in a font's (3, 1, 4) cmap; empty
// when there is none. What CompactFont keeps, and what its tests compare.
std::string GlyphsOf(std::string_view font, std::optional<unsigned> face);

}  // namespace certificate
