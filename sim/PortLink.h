#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// A symbolic link kept pointed at the simulator's current device: its entry COM<n> in the
// tool's port map, or a link at a path of the user's choice (a Wine prefix's
// dosdevices/com<n>). Removed when this object goes, unless someone else has replaced it
// meanwhile.
class PortLink {
 public:
  // The port map's entry COM<com>. Throws std::runtime_error when the entry exists and
  // replace is false.
  PortLink(unsigned com, bool replace);
  // A link at path, whose folder must exist; the same rule.
  PortLink(std::filesystem::path path, bool replace);
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;
  ~PortLink();

  // Points the link at device, replacing it in one step. Throws std::filesystem_error.
  void Point(const std::string& device);

  const std::filesystem::path& Path() const { return path_; }
  // "COM<n>" for the port map's entry, else the path.
  const std::string& Name() const { return name_; }

 private:
  void Claim(bool replace, const std::string& advice) const;

  std::string name_;
  std::filesystem::path path_;
  std::string device_;  // empty until linked
};

// Every link of one simulator, the port map's entry first.
class PortLinks {
 public:
  void Add(std::unique_ptr<PortLink> link) { links_.push_back(std::move(link)); }
  void Point(const std::string& device);
  // "COM7", "COM7 and /x/dosdevices/com7".
  std::string Names() const;
  // The same with the port map entry's path: "COM7 (~/.config/nxr4cal/ports/COM7) and ...".
  std::string Where() const;

 private:
  std::vector<std::unique_ptr<PortLink>> links_;
};

}  // namespace sim
