#include "TranslationTable.h"

#include <algorithm>
#include <cstring>

namespace app {

namespace {

// strcmp compares as unsigned char, the order the generator sorts the UTF-8 bytes in.
int Compare(const TranslationEntry& entry, const char* context, const char* source) {
  const int byContext = std::strcmp(entry.context, context);
  return byContext != 0 ? byContext : std::strcmp(entry.source, source);
}

}  // namespace

const char* FindTranslation(std::span<const TranslationEntry> table, const char* context,
                            const char* source) {
  if (context == nullptr || source == nullptr) return nullptr;
  const auto found = std::lower_bound(
      table.begin(), table.end(), 0,
      [&](const TranslationEntry& entry, int) { return Compare(entry, context, source) < 0; });
  if (found == table.end() || Compare(*found, context, source) != 0) return nullptr;
  return found->translation;
}

}  // namespace app
