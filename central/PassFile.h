#pragma once

// Where libpq looks for a station's password on this system, as messages name it: its own
// rule, which differs between Linux and Windows.
namespace central {

// For example "~/.pgpass or passfile=FILE, mode 0600".
const char* PassFileText();

}  // namespace central
