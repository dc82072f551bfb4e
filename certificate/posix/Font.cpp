// IPA Gothic from fonts-ipafont-gothic, which the package depends on for the window too.
#include <unistd.h>

#include <cstdlib>

#include "CertificateFont.h"

namespace certificate {

namespace {

constexpr const char* kCandidates[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
};

}  // namespace

std::optional<Font> SystemFont() {
  for (const char* file : kCandidates)
    if (::access(file, R_OK) == 0) return Font{file, std::nullopt};
  return std::nullopt;
}

std::string FontsLookedFor() {
  return std::string(kCandidates[0]) + " (Debian package fonts-ipafont-gothic)";
}

std::optional<std::filesystem::path> FontCacheFolder() {
  // As the XDG rules say: a relative $XDG_CACHE_HOME is to be ignored.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
    return std::filesystem::path(cache) / "nxr4cal" / "fonts";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return std::filesystem::path(home) / ".cache" / "nxr4cal" / "fonts";
  return std::nullopt;
}

std::optional<std::string> FontFileName(const std::filesystem::path& file) {
  return file.string();
}

}  // namespace certificate
