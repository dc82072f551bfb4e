#pragma once

#include <QFont>
#include <string>

#include "Font.h"

namespace fw {

// The installed face that stands for a Windows face name (the name itself when unknown).
std::string LocalFamily(const std::string& name);

QFont ToQFont(const TFont& font);

}  // namespace fw
