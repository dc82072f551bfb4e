#pragma once

#include <string>
#include <string_view>

// Text that came from outside (a record's fields, a file's values, a server's words) made
// safe to print on a terminal: it can neither move the cursor, clear the screen, end a line
// nor turn the rest of the line around. Control characters (C0, DEL and C1) and bytes that
// are no UTF-8 become \xNN, the bidirectional embeddings, overrides and isolates
// (U+202A-U+202E, U+2066-U+2069) \uNNNN; every other character stays as it is, Japanese
// text included.
namespace record {

std::string TerminalText(std::string_view text);

}  // namespace record
