#pragma once

#include <string>

namespace fw {

class TForm;

inline constexpr unsigned MB_OK = 0x00000000u;
inline constexpr unsigned MB_ICONERROR = 0x00000010u;
inline constexpr unsigned MB_ICONWARNING = 0x00000030u;
inline constexpr unsigned MB_ICONINFORMATION = 0x00000040u;
inline constexpr int IDOK = 1;

// Modal message box with one OK button; returns IDOK once the user has dismissed it.
// The caption is shown exactly as given. Owner may be null.
int MessageBox(TForm* owner, const std::string& text, const std::string& caption, unsigned type);

}  // namespace fw
