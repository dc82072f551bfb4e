#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// After the framework's headers, whose names windows.h would take for its macros.
#include <windows.h>

namespace fwtest {

// Runs the thread's messages as the message loop does, for this long.
void PumpFor(std::chrono::milliseconds time);
// Runs them until done() holds; false when it did not within the limit.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Waits as the serial driver waits on a device: in slices, with the wait hook between them.
void WaitLikeTheDriver(std::chrono::milliseconds time);

std::string Text(HWND window);

// The window's rectangle within the form's client area.
RECT RectInForm(HWND control, HWND form);

// Plays the user in front of message boxes: each box of this process is read and dismissed
// with OK, from a thread of its own.
class BoxWatcher {
 public:
  struct Box {
    std::string caption;
    std::string text;
  };
  BoxWatcher();
  ~BoxWatcher();
  std::vector<Box> Boxes();

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Box> boxes_;
  std::thread thread_;
};

}  // namespace fwtest
