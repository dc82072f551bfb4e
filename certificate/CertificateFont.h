#pragma once

#include <optional>
#include <string>

#include "Certificate.h"

namespace certificate {

// The font the certificate is set in on this system; none when no candidate is there.
std::optional<Font> SystemFont();

// What SystemFont looked for, for the message when it found nothing.
std::string FontsLookedFor();

}  // namespace certificate
