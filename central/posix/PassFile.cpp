#include "PassFile.h"

namespace central {

// libpq ignores a password file that others may read.
const char* PassFileText() {
  return "~/.pgpass, PGPASSFILE or passfile=FILE, mode 0600";
}

}  // namespace central
