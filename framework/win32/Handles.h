#pragma once

#include <windows.h>

#include <utility>

namespace fw::win32 {

// Owns one object of the window system and gives it back with Free; null is none.
template <class H, void (*Free)(H)>
class UniqueObject {
 public:
  UniqueObject() noexcept = default;
  explicit UniqueObject(H object) noexcept : object_(object) {}
  ~UniqueObject() { Reset(); }
  UniqueObject(UniqueObject&& other) noexcept : object_(other.Release()) {}
  UniqueObject& operator=(UniqueObject&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueObject(const UniqueObject&) = delete;
  UniqueObject& operator=(const UniqueObject&) = delete;

  H Get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  H Release() noexcept { return std::exchange(object_, nullptr); }
  void Reset(H object = nullptr) noexcept {
    H old = std::exchange(object_, object);
    if (old != nullptr) Free(old);
  }

 private:
  H object_ = nullptr;
};

inline void FreeWindow(HWND window) {
  if (::IsWindow(window)) ::DestroyWindow(window);
}
inline void FreeFont(HFONT font) {
  ::DeleteObject(font);
}
inline void FreeIcon(HICON icon) {
  ::DestroyIcon(icon);
}

using UniqueWindow = UniqueObject<HWND, FreeWindow>;
using UniqueFont = UniqueObject<HFONT, FreeFont>;
using UniqueIcon = UniqueObject<HICON, FreeIcon>;

}  // namespace fw::win32
