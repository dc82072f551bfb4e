#pragma once

#include <functional>

// Whether the user reads English rather than Japanese: one rule for the window and for
// nxr4ctl's certificates.
namespace language {

// The environment's rule (Linux): the first entry of LANGUAGE, else the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty, is English. Anything else, and nothing
// at all, is Japanese. The lookup returns null for an unset variable.
bool EnglishWanted(const std::function<const char*(const char*)>& lookup);

// This user's choice by this system's rule: the environment on Linux, the first UI
// language on Windows.
bool UserWantsEnglish();

}  // namespace language
