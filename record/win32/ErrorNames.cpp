/*
 * Maps Windows error codes to their symbolic names by a linear search through a table fixed at
 * compile time.
 */
#include "ErrorNames.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace record {

namespace {

// The # operator takes the argument before macro expansion, so one mention gives both the number
// and its spelling: ERROR_FILE_NOT_FOUND becomes the pair 2 and "ERROR_FILE_NOT_FOUND".
#define NAMED(code) std::pair<DWORD, std::string_view>(code, #code)

// The codes a file, a folder or a disk gives.
constexpr std::pair<DWORD, std::string_view> kNames[] = {
    NAMED(ERROR_FILE_NOT_FOUND),
    NAMED(ERROR_PATH_NOT_FOUND),
    NAMED(ERROR_TOO_MANY_OPEN_FILES),
    NAMED(ERROR_ACCESS_DENIED),
    NAMED(ERROR_INVALID_HANDLE),
    NAMED(ERROR_NOT_ENOUGH_MEMORY),
    NAMED(ERROR_INVALID_DRIVE),
    NAMED(ERROR_WRITE_PROTECT),
    NAMED(ERROR_NOT_READY),
    NAMED(ERROR_WRITE_FAULT),
    NAMED(ERROR_READ_FAULT),
    NAMED(ERROR_SHARING_VIOLATION),
    NAMED(ERROR_LOCK_VIOLATION),
    NAMED(ERROR_HANDLE_DISK_FULL),
    NAMED(ERROR_NOT_SUPPORTED),
    NAMED(ERROR_BAD_NETPATH),
    NAMED(ERROR_NETNAME_DELETED),
    NAMED(ERROR_NETWORK_ACCESS_DENIED),
    NAMED(ERROR_FILE_EXISTS),
    NAMED(ERROR_INVALID_PARAMETER),
    NAMED(ERROR_DISK_FULL),
    NAMED(ERROR_INVALID_NAME),
    NAMED(ERROR_DIR_NOT_EMPTY),
    NAMED(ERROR_ALREADY_EXISTS),
    NAMED(ERROR_FILENAME_EXCED_RANGE),
    NAMED(ERROR_DIRECTORY),
    NAMED(ERROR_IO_DEVICE),
    NAMED(ERROR_CANT_ACCESS_FILE),
};

#undef NAMED

}  // namespace

// The view points at a string literal, so it stays valid for the whole run; a code outside the
// table gives an empty view, not an error.
std::string_view ErrorName(DWORD error) {
  const auto* found = std::find_if(std::begin(kNames), std::end(kNames),
                                   [error](const auto& entry) { return entry.first == error; });
  return found != std::end(kNames) ? found->second : std::string_view();
}

}  // namespace record
