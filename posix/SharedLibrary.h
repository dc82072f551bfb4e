#pragma once

#include <dlfcn.h>

namespace nxr4 {

// A shared library loaded when the call that needs it is first made. Linked instead, it
// is loaded and initialised at every start: libcrypto alone cost nxr4ctl 0.7 ms there,
// half its start, on runs that hash nothing.
class SharedLibrary {
 public:
  // name is a soname ("libcrypto.so.3"): the ABI the declarations were compiled against.
  // Kept to the process's end, whatever dlclose does: a table of its calls held in a static
  // may still be used by objects destroyed after it.
  explicit SharedLibrary(const char* name)
      : handle_(::dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
  ~SharedLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }

  // The call of that name as the declaration F says it is; null when the library or the
  // call is missing. Written Get<decltype(::Call)>("Call").
  template <typename F>
  F* Get(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<F*>(::dlsym(handle_, name));
  }

 private:
  void* handle_;
};

}  // namespace nxr4
