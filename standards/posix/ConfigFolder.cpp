#include "ConfigFolder.h"

#include "PortMap.h"

namespace standards {

// Beside the port map, so that one rule says where a user's configuration is.
std::filesystem::path ConfigFolder() {
  return portmap::Dir().parent_path();
}

}  // namespace standards
