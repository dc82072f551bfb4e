#pragma once

// windows.h first: bcrypt.h needs its definitions.
#include <windows.h>

#include <bcrypt.h>

#include "SystemLibrary.h"

namespace record {

// bcrypt.dll is loaded by the first hash or random id, not at start: under Wine it brings
// GnuTLS and a dozen Linux libraries with it, which most runs of nxr4ctl.exe never use.
struct Cng {
  nxr4::SystemLibrary dll{L"bcrypt.dll"};
  decltype(&::BCryptOpenAlgorithmProvider) open =
      dll.Get<decltype(::BCryptOpenAlgorithmProvider)>("BCryptOpenAlgorithmProvider");
  decltype(&::BCryptCloseAlgorithmProvider) close =
      dll.Get<decltype(::BCryptCloseAlgorithmProvider)>("BCryptCloseAlgorithmProvider");
  decltype(&::BCryptHash) hash = dll.Get<decltype(::BCryptHash)>("BCryptHash");
  decltype(&::BCryptGenRandom) random = dll.Get<decltype(::BCryptGenRandom)>("BCryptGenRandom");

  Cng() { dll.Pin(); }
};

// Loaded once, on the first call.
const Cng& TheCng();

}  // namespace record
