// A window program (no console of its own) that shows the text --help would, and ends with
// where it went (app::ShownIn) as its status. With --short, a text that fits a message box.
#include <cstring>

#include "ShowText.h"
#include "ShowTextSample.h"

int main(int argc, char** argv) {
  const bool short_text = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  return static_cast<int>(app::ShowText(short_text ? kShortText : kSampleText, "NXR4_Cal"));
}
