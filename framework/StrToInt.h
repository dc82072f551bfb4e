#pragma once

#include <string_view>

namespace fw {

// Optional sign and decimal digits only, in the signed 32-bit range. Anything else
// (blank, spaces, hex, overflow) raises EConvertError "'<text>' は整数ではありません".
int StrToInt(std::string_view text);

}  // namespace fw
