// IPA Gothic from fonts-ipafont-gothic, which the package depends on for the window too.
#include <unistd.h>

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

}  // namespace certificate
