#pragma once

#include <filesystem>
#include <string>

namespace sim {

// The simulator's entry COM<n> in the tool's port map: a symbolic link to the current
// device. Removed when this object goes, unless someone else has replaced it meanwhile.
class PortLink {
 public:
  // Throws std::runtime_error when the entry exists and replace is false.
  PortLink(unsigned com, bool replace);
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;
  ~PortLink();

  // Points the entry at device, replacing it in one step. Throws std::filesystem_error.
  void Point(const std::string& device);

  const std::filesystem::path& Path() const { return path_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::filesystem::path path_;
  std::string device_;  // empty until linked
};

}  // namespace sim
