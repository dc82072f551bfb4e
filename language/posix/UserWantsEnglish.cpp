/*
 * Applies the environment's rule to this process's own variables through std::getenv.
 */
#include <cstdlib>

#include "Language.h"

namespace language {

bool UserWantsEnglish() {
  return EnglishWanted([](const char* name) { return std::getenv(name); });
}

}  // namespace language
