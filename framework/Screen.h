#pragma once

#include <optional>

namespace fw {

// The primary display.
class TScreen {
 public:
  int Width() const;
  int Height() const;

  // Pretends a display of this size (or the real one again with nullopt), for tests.
  struct Size {
    int width;
    int height;
  };
  void SetSizeForTesting(std::optional<Size> size) { forced_ = size; }

 private:
  std::optional<Size> forced_;
};

extern TScreen* const Screen;

}  // namespace fw
