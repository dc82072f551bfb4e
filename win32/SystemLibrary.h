#pragma once

#include <windows.h>

namespace nxr4 {

// A system DLL loaded when a rarely used call needs it. Linked as an import instead, it
// is loaded at every start, and under Wine some of them (shell32, setupapi, ole32) bring
// user32 and half the window system with them: nxr4ctl's start took twice as long.
class SystemLibrary {
 public:
  explicit SystemLibrary(const wchar_t* name)
      : module_(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
  ~SystemLibrary() {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  bool Loaded() const { return module_ != nullptr; }

  // Keeps the DLL to the process's end, whatever FreeLibrary does: for a table of its
  // calls held in a static, which objects destroyed after it may still use.
  void Pin() const {
    HMODULE pinned = nullptr;
    if (module_ != nullptr)
      ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(module_), &pinned);
  }

  // The call of that name as the declaration F says it is; null when the DLL or the call
  // is missing. Written Get<decltype(::Call)>("Call").
  template <typename F>
  F* Get(const char* name) const {
    if (module_ == nullptr) return nullptr;
    // Through the generic function type, which the compiler lets any function pointer be.
    return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(::GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

}  // namespace nxr4
