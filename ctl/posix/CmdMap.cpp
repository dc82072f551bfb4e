// map COMn DEVICE, map --remove COMn: the port map entries the window and nxr4ctl open
// COM names through.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "Commands.h"
#include "Exit.h"
#include "NetAddress.h"
#include "PortMap.h"
#include "SerialDevices.h"
#include "UnitLink.h"

namespace ctl {

namespace fs = std::filesystem;

namespace {

int Remove(Report& report, const std::string& com, const fs::path& entry) {
  std::error_code ec;
  const auto status = fs::symlink_status(entry, ec);
  if (!fs::exists(status)) {
    report.Say(com + " had no entry");
    return kDone;
  }
  if (!fs::is_symlink(status))
    return report.Fail(kRefused, entry.string() + " is not a link; left alone");
  const fs::path target = fs::read_symlink(entry, ec);
  if (!fs::remove(entry, ec))
    return report.Fail(kRefused, "cannot remove " + entry.string() + ": " + ec.message());
  report.Set("device", target.string());
  report.Say(com + " removed (it led to " + target.string() + ")");
  return kDone;
}

// A device path made absolute and checked, or a device server's URL as written.
std::optional<fs::path> Target(Report& report, const std::string& device) {
  if (portmap::IsNetworkName(device)) {
    if (portmap::NetAddressOf(device)) return fs::path(device);
    report.Fail(kRefused, "'" + device +
                              "' is not a network port (write rfc2217://HOST:PORT or "
                              "tcp://HOST:PORT, an IPv6 address in brackets)");
    return std::nullopt;
  }
  std::error_code ec;
  // The entry is read from the map's folder: a relative path must not be taken from there.
  const fs::path target = fs::absolute(device, ec).lexically_normal();
  if (!fs::exists(target, ec)) {
    report.Fail(kRefused, "no such device: " + device);
    return std::nullopt;
  }
  if (!fs::is_character_file(target, ec)) {
    report.Fail(kRefused, device + " is not a device (a serial port is a character device)");
    return std::nullopt;
  }
  return target;
}

int Write(Report& report, const std::string& com, const fs::path& entry,
          const std::string& device) {
  const auto chosen = Target(report, device);
  if (!chosen) return kRefused;
  const fs::path& target = *chosen;
  std::error_code ec;
  const auto status = fs::symlink_status(entry, ec);
  if (fs::is_directory(status))
    return report.Fail(kRefused, "cannot write " + entry.string() +
                                     ": it is a folder, not a port map entry; left alone");

  fs::create_directories(entry.parent_path(), ec);
  // Made beside the entry and renamed over it: the entry is always either the old link
  // or the new one.
  const fs::path fresh = entry.parent_path() /
                         (".tmp-" + entry.filename().string() + "-" + std::to_string(::getpid()));
  std::error_code ignored;
  fs::remove(fresh, ignored);
  fs::create_symlink(target, fresh, ec);
  if (!ec) fs::rename(fresh, entry, ec);
  if (ec) {
    // The cause is the step that failed, not the clean-up after it.
    fs::remove(fresh, ignored);
    return report.Fail(kRefused, "cannot write " + entry.string() + ": " + ec.message());
  }
  report.Set("device", target.string());
  report.Say(com + " -> " + target.string());
  if (portmap::IsNetworkName(device)) {
    report.Set("by_id", nlohmann::json());
    return kDone;
  }

  const DevicePaths paths;
  const std::string byId = ByIdName(target, paths);
  report.Set("by_id", byId.empty() ? nlohmann::json() : nlohmann::json(byId));
  if (!byId.empty() && target.parent_path() != paths.byId)
    report.Note(byId + " is the same device under a name that survives a replug: nxr4ctl map " +
                com + " " + byId);
  return kDone;
}

}  // namespace

int RunMap(const Invocation& inv, Report& report) {
  const std::string& name = inv.operands.front();
  const unsigned n = ComNumberOf(name);
  if (n == 0) return report.Fail(kRefused, "'" + name + "' is not a port name such as COM5");
  const std::string com = "COM" + std::to_string(n);
  report.Set("port", com);
  const fs::path entry = portmap::Dir() / com;
  report.Set("entry", entry.string());
  return inv.remove ? Remove(report, com, entry) : Write(report, com, entry, inv.operands[1]);
}

}  // namespace ctl
