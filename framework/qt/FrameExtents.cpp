/*
 * Asks the X11 window manager which frame it will put around a window before that window is shown.
 * AskFrameExtents first makes sure of a connection, a root window, the atoms and a manager that
 * lists the request as supported. Only then does it create the native window, send the request and
 * poll the window's property until the extents appear or the time limit passes. The calling thread
 * is blocked meanwhile, and a failure at any step gives an empty result.
 */
#include "FrameExtents.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "Tick.h"

namespace fw {

namespace {

// Long enough for a manager under load, short enough not to be noticed at start-up.
constexpr std::uint32_t kAnswerLimitMs = 300;
constexpr auto kLookAgain = std::chrono::milliseconds(2);

// xcb allocates its replies with malloc, so they must be released with free and not delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// These values index both kAtomNames and the atom arrays, so the two lists must keep the same
// order.
enum Atom { kCheck, kSupported, kRequest, kExtents, kAtomCount };
constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS"};

// Sends all the requests before it reads the first reply, so the atoms cost one round trip instead
// of four. The 0 passed below makes the server create unknown names, so success does not yet mean
// that a manager is running.
bool InternAtoms(xcb_connection_t* c, std::array<xcb_atom_t, kAtomCount>& atoms) {
  std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
  for (int i = 0; i < kAtomCount; ++i) {
    cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])),
                                 kAtomNames[i]);
  }
  bool all = true;
  for (int i = 0; i < kAtomCount; ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
    atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    all = all && atoms[i] != XCB_ATOM_NONE;
  }
  return all;
}

// The length counts 4-byte units: 1 reads a single window id, 4 reads four extents.
Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, std::uint32_t length) {
  return Reply<xcb_get_property_reply_t>(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, length), nullptr));
}

std::optional<xcb_window_t> WindowProperty(xcb_connection_t* c, xcb_window_t window,
                                           xcb_atom_t name) {
  auto reply = Property(c, window, name, XCB_ATOM_WINDOW, 1);
  // A property that does not exist still yields a reply, with format 0, so a non-null reply alone
  // is not enough.
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) return {};
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// A manager runs (its check window names itself) and offers to tell the frame in advance.
bool ManagerAnswersRequests(xcb_connection_t* c, xcb_window_t root,
                            const std::array<xcb_atom_t, kAtomCount>& atoms) {
  const auto check = WindowProperty(c, root, atoms[kCheck]);
  // The root's property can outlive the manager that set it. The id then names a window that is
  // gone, and this second lookup comes back empty.
  if (!check || WindowProperty(c, *check, atoms[kCheck]) != check) return false;
  auto supported = Property(c, root, atoms[kSupported], XCB_ATOM_ATOM, 4096);
  if (!supported || supported->format != 32) return false;
  const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
  const int count = xcb_get_property_value_length(supported.get()) / 4;
  for (int i = 0; i < count; ++i)
    if (list[i] == atoms[kRequest]) return true;
  return false;
}

// Takes the screen number from the DISPLAY variable: for ":0.1" the iterator steps once, to the
// second screen. A name that cannot be parsed means screen 0, and a number beyond the last screen
// gives no root.
xcb_window_t RootOf(xcb_connection_t* c) {
  char* host = nullptr;
  int display = 0;
  int screen = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
  std::free(host);
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (; it.rem > 0 && screen > 0; --screen) xcb_screen_next(&it);
  return it.rem > 0 ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

std::optional<TFrameExtents> AskFrameExtents(QWidget& window) {
  const auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 != nullptr ? x11->connection() : nullptr;
  if (c == nullptr) return {};
  const xcb_window_t root = RootOf(c);
  std::array<xcb_atom_t, kAtomCount> atoms{};
  if (root == XCB_WINDOW_NONE || !InternAtoms(c, atoms) || !ManagerAnswersRequests(c, root, atoms))
    return {};

  // winId() creates the native window if there is none yet; the manager needs its id to store the
  // answer on it.
  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = id;
  request.type = atoms[kRequest];
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(c);

  const std::uint32_t start = GetTickCount();
  for (;;) {
    auto reply = Property(c, id, atoms[kExtents], XCB_ATOM_CARDINAL, 4);
    // 16 bytes are four 32-bit values, in the order left, right, top, bottom.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
      return TFrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                           static_cast<int>(v[3])};
    }
    // Tested after the property was read, so at least one look is made however late it is.
    if (TicksSince(start, GetTickCount()) > kAnswerLimitMs) return {};
    std::this_thread::sleep_for(kLookAgain);
  }
}

}  // namespace fw
