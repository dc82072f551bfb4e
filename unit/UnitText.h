#pragma once

#include <cstddef>
#include <string>

// What the unit sent, fit for a text box: printable ASCII as it came, every other byte as
// \xHH, so a stray control byte or a byte that is not text never breaks the status line.
std::string UnitText(const char* bytes, std::size_t count);
std::string UnitText(const char* text);
