#include "MessageBox.h"

#include "Form.h"
#include "Native.h"

// windows.h names its own call so; ours is fw::MessageBox.
#undef MessageBox

namespace fw {

// Without an owner the box holds every window of the thread until it is dismissed.
int MessageBox(TForm* owner, const std::string& text, const std::string& caption, unsigned type) {
  ::MessageBoxW(owner != nullptr ? HandleOf(owner) : nullptr, win32::Wide(text).c_str(),
                win32::Wide(caption).c_str(),
                (type & 0xF0u) | MB_OK | (owner != nullptr ? 0u : MB_TASKMODAL));
  return IDOK;
}

}  // namespace fw
