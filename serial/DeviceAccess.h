#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace serialport {

// Who may open a device node, as the system keeps it: what a user who may not has to know.
struct DeviceAccess {
  std::string path;   // the node itself, every link followed
  std::string owner;  // the owner's user name, or the number when it has none
  std::string group;  // the group's name, or the number
  std::uint32_t groupId = 0;
  std::uint32_t mode = 0;      // the file type and the permission bits
  bool inGroup = false;        // this process has the group now
  bool listedInGroup = false;  // the group database lists our user: a new login has it
};

// The node that path leads to and who may open it; nothing when there is no node.
std::optional<DeviceAccess> AccessOf(const std::string& path);

// Where path points when it is a symbolic link (one step, as written), else empty.
std::string LinkTargetOf(const std::string& path);

}  // namespace serialport
