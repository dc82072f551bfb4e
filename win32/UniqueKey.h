#pragma once

#include <windows.h>

#include <utility>

namespace nxr4 {

// Owns one open registry key and closes it. Keys are not kernel handles: RegCloseKey, not
// CloseHandle, and null is the only "no key".
class UniqueKey {
 public:
  UniqueKey() noexcept = default;
  explicit UniqueKey(HKEY key) noexcept : key_(key) {}
  ~UniqueKey() { Reset(); }
  UniqueKey(UniqueKey&& other) noexcept : key_(other.Release()) {}
  UniqueKey& operator=(UniqueKey&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueKey(const UniqueKey&) = delete;
  UniqueKey& operator=(const UniqueKey&) = delete;

  HKEY Get() const noexcept { return key_; }
  bool Valid() const noexcept { return key_ != nullptr; }
  HKEY Release() noexcept { return std::exchange(key_, nullptr); }
  void Reset(HKEY key = nullptr) noexcept {
    if (Valid()) ::RegCloseKey(key_);
    key_ = key;
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace nxr4
