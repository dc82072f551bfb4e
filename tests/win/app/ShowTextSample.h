#pragma once

#include <string>

// Japanese, lines ended by LF, and more than one write's worth for a console.
inline const std::string kSampleText = [] {
  std::string text = "nxr4cal 0.3.0\n使い方：nxr4cal [--no-record] [--trace FILE]\n";
  for (int i = 0; i < 2000; ++i) text += "行 " + std::to_string(i) + "：校正記録\n";
  return text;
}();

inline const std::string kShortText = "nxr4cal 0.3.0\n使い方：nxr4cal [--no-record]\n";
