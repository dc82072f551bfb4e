#pragma once

#include <string>

class QFont;

namespace fw {

// A font as the layout names it; the family is a Windows face name and is mapped to the
// nearest installed face when the font is applied.
struct TFont {
  std::string Name = "ＭＳ Ｐゴシック";
  int Height = 12;  // pixels
  bool Bold = false;
};

// The installed face that stands for a Windows face name (the name itself when unknown).
std::string LocalFamily(const std::string& name);

QFont ToQFont(const TFont& font);

}  // namespace fw
