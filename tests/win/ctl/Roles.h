#pragma once

// The roles this test program plays when its tests start it again as a child.
namespace wintest {

// What the print role writes: Japanese as a unit's or a file's name brings it, and a
// character outside the 16-bit range.
inline constexpr char kJapanese[] = "荷重校正 +015000 完了：𠮷田の校正前.json";

// print's exit status on a console that shows the progress line, and elsewhere.
inline constexpr unsigned long kOnTerminal = 10;
inline constexpr unsigned long kNotOnTerminal = 11;

// The role named by argv[1] if it is one, and its exit status; -1 for no role.
int RunRole(int argc, char** argv);

}  // namespace wintest
