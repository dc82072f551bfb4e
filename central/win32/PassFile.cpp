#include "PassFile.h"

namespace central {

// libpq on Windows reads the user's application data folder and checks no file mode.
const char* PassFileText() {
  return "%APPDATA%\\postgresql\\pgpass.conf, PGPASSFILE or passfile=FILE";
}

}  // namespace central
