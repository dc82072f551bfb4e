// A window program (no console of its own) that shows the text --help would, and ends with
// where it went (app::ShownIn) as its status.
#include "ShowText.h"
#include "ShowTextSample.h"

int main() {
  return static_cast<int>(app::ShowText(kSampleText, "NXR4_Cal"));
}
