#pragma once

#include <string>
#include <string_view>

namespace certificate {

// SHA-256 of a record line's exact bytes (without its line end), lowercase hex: the hash
// the chain's next line names, so that the paper points at its line.
std::string LineHash(std::string_view line);

}  // namespace certificate
