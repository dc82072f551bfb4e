#pragma once

// A virtual X display of the test's own, optionally with a real window manager, and an X
// connection through which the test plays the user and the window manager.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Child.h"

namespace xtest {

// Xvfb on a free display number, ended (with its manager) when this goes.
class XServer {
 public:
  enum class Manager { None, Openbox };
  explicit XServer(Manager manager = Manager::None);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Empty when the server or its manager did not come up; Why() then says what failed.
  const std::string& Display() const { return display_; }
  const std::string& Why() const { return why_; }

 private:
  std::optional<testsupport::Child> server_;
  std::optional<testsupport::Child> manager_;
  std::string display_;
  std::string why_;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool Ok() const { return c_ != nullptr; }
  xcb_connection_t* Connection() const { return c_; }
  xcb_window_t Root() const { return root_; }
  int ScreenWidth() const { return width_; }
  int ScreenHeight() const { return height_; }
  xcb_atom_t Atom(const char* name);

  // The viewable client window with this title (_NET_WM_NAME), once it is there.
  std::optional<xcb_window_t> WaitForWindow(const std::string& title,
                                            std::chrono::milliseconds limit);
  // The client area on the screen.
  Rect Geometry(xcb_window_t window);
  std::optional<Extents> FrameExtents(xcb_window_t window);
  // A property as 32-bit items (empty when it is not set).
  std::vector<std::uint32_t> Property32(xcb_window_t window, const char* name, xcb_atom_t type);
  std::string Utf8Property(xcb_window_t window, const char* name);

  // Sends the window manager's ping and waits for the window's answer: the milliseconds it
  // took, or nothing when none came in time. Plays the window manager for the time of the
  // ping, so only where none runs.
  std::optional<long> Ping(xcb_window_t window, std::chrono::milliseconds limit);
  // The window manager's close request (WM_DELETE_WINDOW).
  void AskToClose(xcb_window_t window);
  // A real click of the left button at a point of the screen.
  void Click(int x, int y);
  // Pixels of a part of the screen.
  std::vector<std::uint8_t> Capture(const Rect& area);
  // Lays a plain window of a colour of its own over the area, and takes it away again.
  xcb_window_t Cover(const Rect& area);
  void Uncover(xcb_window_t cover);

 private:
  // Returns once the server has handled everything sent before.
  void Sync();

  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  int width_ = 0;
  int height_ = 0;
  std::uint32_t pingStamp_ = 1;
};

}  // namespace xtest
