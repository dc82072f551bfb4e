#pragma once

namespace fw {

// Lets a drop-down list carry a name of its own for screen readers: on Linux Qt names a
// list by its current entry, so a label could not name it. Call before the first list
// is made; calling again does nothing.
void UseNamedComboBoxes();

}  // namespace fw
