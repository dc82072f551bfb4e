/*
 * Looks for a display by trying the candidate platforms in order, and returns nothing as soon as
 * one of them will do. The candidates come from the given platform, else from QT_QPA_PLATFORM,
 * else both desktop kinds are tried. Only when every candidate has failed is a message chosen, by
 * which display settings are present.
 */
#include "DisplayCheck.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace app {

namespace {

// An unset variable and an empty one both come back as "", so callers need only test empty().
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// "wayland;xcb" or "offscreen:fontengine=freetype": the plugin names, in order.
std::vector<std::string> PluginNames(const std::string& list) {
  std::vector<std::string> names;
  std::size_t at = 0;
  // With "wayland;xcb" (11 characters) the names start at 0 and 8, then at becomes 12 and the loop
  // ends. An empty list runs once and adds nothing.
  while (at <= list.size()) {
    std::size_t end = list.find(';', at);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(at, end - at);
    name = name.substr(0, name.find(':'));
    if (!name.empty()) names.push_back(name);
    at = end + 1;
  }
  return names;
}

bool XServerAnswers(const std::string& display) {
  // A null name makes xcb read DISPLAY itself. The result is never null, even on failure, so the
  // error state has to be asked for.
  xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  const bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);  // also the error connection that xcb hands out
  return ok;
}

// Checks that the socket file exists, without connecting to it. A relative name such as
// "wayland-0" is looked up under XDG_RUNTIME_DIR; an absolute one is used as it stands.
bool WaylandSocketThere() {
  const std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) return false;
  const std::string path = name.front() == '/' ? name : Env("XDG_RUNTIME_DIR") + "/" + name;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

std::optional<std::string> NoDisplay(const std::string& platform, const std::string& display) {
  std::vector<std::string> names =
      PluginNames(platform.empty() ? Env("QT_QPA_PLATFORM") : platform);
  if (names.empty()) names = {"wayland", "xcb"};  // Qt's own choice is one of these
  bool x11 = false;
  for (const std::string& name : names) {
    if (name == "xcb") {
      x11 = true;
      if (XServerAnswers(display)) return std::nullopt;
    } else if (name.starts_with("wayland")) {
      if (WaylandSocketThere()) return std::nullopt;
    } else {
      return std::nullopt;  // offscreen, vnc, eglfs, ...: no desktop needed, Qt will tell
    }
  }
  const std::string shown = display.empty() ? Env("DISPLAY") : display;
  // The X message appears only if xcb was among the candidates, since otherwise no X server was
  // tried.
  if (x11 && !shown.empty()) {
    return "nxr4cal: no display; the X display \"" + shown +
           "\" cannot be opened: check that DISPLAY names a running X server you may use, "
           "or start nxr4cal from the desktop";
  }
  if (!Env("WAYLAND_DISPLAY").empty()) {
    return "nxr4cal: no display; the Wayland display \"" + Env("WAYLAND_DISPLAY") +
           "\" is not there and no X display is set: start nxr4cal from the desktop session";
  }
  return std::string(
      "nxr4cal: no display; DISPLAY and WAYLAND_DISPLAY are not set: start nxr4cal from a "
      "desktop session, or over ssh -X, or under xvfb-run");
}

}  // namespace app
