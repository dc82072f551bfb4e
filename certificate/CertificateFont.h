#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Certificate.h"

namespace certificate {

// The font the certificate is set in on this system; none when no candidate is there.
std::optional<Font> SystemFont();

// What SystemFont looked for, for the message when it found nothing.
std::string FontsLookedFor();

// Where the certificate keeps the fonts it makes between runs: $XDG_CACHE_HOME/nxr4cal/fonts
// (else ~/.cache/nxr4cal/fonts), on Windows %LOCALAPPDATA%\nxr4cal\fonts. None when the
// system says no such place.
std::optional<std::filesystem::path> FontCacheFolder();

// The file's name as libharu's fopen takes it; none when it cannot be given so.
std::optional<std::string> FontFileName(const std::filesystem::path& file);

// The font to lay the certificate out in: a copy of font with its cmap made quick for
// libharu to walk (CompactFont.h), kept in FontCacheFolder once made; font itself when no
// such copy can be made or kept.
Font QuickFont(const Font& font);

}  // namespace certificate
