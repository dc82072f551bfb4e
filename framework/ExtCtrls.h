#pragma once

#include "Control.h"

namespace fw {

// Framed area with a raised one-pixel bevel, no caption; holds other controls.
class TPanel : public TControl {
 public:
  explicit TPanel(TComponent* AOwner);
};

}  // namespace fw
