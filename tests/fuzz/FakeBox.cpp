// The fuzz build's message box: recorded, answered with OK at once.
#include "FakeBox.h"

#include "MessageBox.h"

namespace fuzz {

std::vector<Box>& Boxes() {
  static std::vector<Box> boxes;
  return boxes;
}

}  // namespace fuzz

namespace fw {

int MessageBox(TForm*, const std::string& text, const std::string& caption, unsigned type) {
  fuzz::Boxes().push_back({text, caption, type});
  return IDOK;
}

}  // namespace fw
