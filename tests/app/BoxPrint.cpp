// Test build of the program: the message box prints its caption, text and icon on one
// line and returns as if OK had been pressed.
#include <cstdio>

#include "MessageBox.h"

namespace fw {

int MessageBox(TForm*, const std::string& text, const std::string& caption, unsigned type) {
  const char* icon = (type & 0xF0u) == MB_ICONERROR ? "error" : "other";
  std::printf("box|%s|%s|%s\n", caption.c_str(), text.c_str(), icon);
  std::fflush(stdout);
  return IDOK;
}

}  // namespace fw
