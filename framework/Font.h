#pragma once

#include <string>

namespace fw {

// A font as the layout names it; the family is a Windows face name, which a back end maps
// to the nearest installed face where it is missing.
struct TFont {
  std::string Name = "ＭＳ Ｐゴシック";
  int Height = 12;  // pixels at 96 per inch, the character's height without leading
  bool Bold = false;
};

}  // namespace fw
