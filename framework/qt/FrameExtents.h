#pragma once

#include <optional>

class QWidget;

namespace fw {

// Widths of the frame a window manager puts around a top-level window.
struct TFrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// Asks the window manager, before the window is first shown, which frame it will give it,
// and waits a short while for the answer. Nothing when nobody can answer: not on X11, no
// manager running, one that does not offer this, or no answer in time. Makes the native
// window when a manager offers to answer.
std::optional<TFrameExtents> AskFrameExtents(QWidget& window);

}  // namespace fw
