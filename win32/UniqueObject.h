#pragma once

#include <utility>

namespace nxr4 {

// Owns one object of the system that Free gives back; null is none.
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

}  // namespace nxr4
