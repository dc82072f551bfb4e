/*
 * Starts a private Xvfb display and drives it over xcb. XServer learns the display number through
 * a pipe, starts openbox if asked and probes it through a short-lived XClient; the display name is
 * published only after all of that worked, so an empty name means failure. XClient holds one
 * connection, and must be checked with Ok() before its other methods are used. Queries wait for
 * their reply and turn a failed one into an empty result, while requests without a reply are
 * buffered and need a flush or Sync() to take effect in time.
 */
#include "XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// xcb hands out replies, errors and events as malloc'd blocks that the caller must release with
// free, not delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// A program with DISPLAY set to this display (none when empty), its streams on
// /dev/null; the descriptor keep stays open in it.
testsupport::Options Quiet(testsupport::Lines args, const std::string& display, int keep = -1) {
  testsupport::Options o;
  o.argv = std::move(args);
  o.env = {{"DISPLAY", display.empty() ? std::nullopt : std::optional<std::string>(display)}};
  o.in = o.out = o.err = testsupport::Stream::kNull;
  if (keep >= 0) o.keepFds = {keep};
  return o;
}

// Reads the display number Xvfb writes once it accepts connections.
std::string ReadDisplay(int fd) {
  std::string number;
  const auto deadline = Clock::now() + 20s;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char chunk[16];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // End of file: the writer has gone, so there is no use waiting for the deadline.
    if (n <= 0) break;
    number.append(chunk, static_cast<std::size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  return number.empty() ? "" : ":" + number;
}

// A manager has announced itself some time before it serves: wait until it answers a
// frame request for a window of ours.
bool ManagerServes(const std::string& display) {
  // The probe window is never mapped and vanishes with this connection on return, so the tests do
  // not meet it.
  XClient probe(display);
  if (!probe.Ok()) return false;
  xcb_connection_t* c = probe.Connection();
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, probe.Root(), 0, 0, 10, 10, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = window;
  request.type = probe.Atom("_NET_REQUEST_FRAME_EXTENTS");
  const auto deadline = Clock::now() + 20s;
  // Sent again on every turn, because a request that arrives before the manager listens on the
  // root is simply lost.
  while (Clock::now() < deadline) {
    // Addressed to the root with the substructure masks, which is how a message reaches the window
    // manager: it is the client that selected those events there.
    xcb_send_event(c, 0, probe.Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    // Sends the request before the pause, so that the manager has the 50 ms to answer.
    xcb_flush(c);
    std::this_thread::sleep_for(50ms);
    if (probe.FrameExtents(window)) return true;
  }
  return false;
}

}  // namespace

XServer::XServer(Manager manager) {
  int fds[2];
  // Close-on-exec keeps both ends from leaking into other programs; the write end is handed to
  // Xvfb on purpose through Quiet's keep.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    why_ = "pipe";
    return;
  }
  // Xvfb chooses a free display number itself and reports it on the descriptor. Our copy of the
  // write end is closed before reading, or a dying Xvfb would never show as end of file.
  server_.emplace(Quiet({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                         "1024x768x24", "-nolisten", "tcp"},
                        "", fds[1]));
  ::close(fds[1]);
  const std::string display = ReadDisplay(fds[0]);
  ::close(fds[0]);
  if (display.empty()) {
    why_ = "Xvfb did not start";
    return;
  }
  if (manager == Manager::Openbox) {
    manager_.emplace(Quiet({"openbox", "--sm-disable"}, display));
    if (!ManagerServes(display)) {
      why_ = "openbox did not start";
      return;
    }
  }
  // Set last: the early returns above leave it empty, with the reason in why_.
  display_ = display;
}

XServer::~XServer() {
  // The manager is a client of the server, so it is ended while its display still stands.
  if (manager_) manager_->End();
  if (server_) server_->End();
}

XClient::XClient(const std::string& display) {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
  // xcb_connect returns an object even on failure, and that object must be released too. c_ stays
  // null, which is what Ok() reports.
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // Steps to the screen the display name asks for, since the setup lists the screens in order.
  for (; screen > 0 && it.rem > 0; --screen) xcb_screen_next(&it);
  c_ = c;
  root_ = it.data->root;
  width_ = it.data->width_in_pixels;
  height_ = it.data->height_in_pixels;
}

XClient::~XClient() {
  if (c_ != nullptr) xcb_disconnect(c_);
}

xcb_atom_t XClient::Atom(const char* name) {
  // The 0 lets the server create an unknown name, so a valid atom does not mean that anyone
  // supports it.
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<std::uint32_t> XClient::Property32(xcb_window_t window, const char* name,
                                               xcb_atom_t type) {
  // The length limit counts 32-bit units, far more than an icon needs. A missing property comes
  // back with format 0, and one of another type with no value; both end as an empty vector.
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, window, Atom(name), type, 0, 1u << 24), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes, hence the division by 4.
  return {v, v + xcb_get_property_value_length(reply.get()) / 4};
}

std::string XClient::Utf8Property(xcb_window_t window, const char* name) {
  // Reads at most 1024 units of four bytes, so text beyond 4096 bytes is cut off.
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, window, Atom(name), Atom("UTF8_STRING"), 0, 1024), nullptr));
  if (!reply || reply->format != 8) return {};
  const auto* v = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return {v, static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

std::optional<xcb_window_t> XClient::WaitForWindow(const std::string& title,
                                                   std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  do {
    // Walks the whole tree from the root, as a manager puts the client window inside a frame of
    // its own and it is then no direct child of the root.
    std::vector<xcb_window_t> todo = {root_};
    while (!todo.empty()) {
      const xcb_window_t w = todo.back();
      todo.pop_back();
      Reply<xcb_get_window_attributes_reply_t> attributes(
          xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
      // Viewable means that the window and all its ancestors are mapped. A window destroyed during
      // the walk gives a null reply and is passed over.
      if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
          Utf8Property(w, "_NET_WM_NAME") == title)
        return w;
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
      if (!tree) continue;
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      todo.insert(todo.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    std::this_thread::sleep_for(20ms);
  } while (Clock::now() < deadline);
  return std::nullopt;
}

Rect XClient::Geometry(xcb_window_t window) {
  Reply<xcb_get_geometry_reply_t> size(
      xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
  // The geometry reply gives a position relative to the parent, which may be a frame, so the
  // window's origin is translated to the root instead: a client at (1, 20) in a frame at (267,
  // 192) is at (268, 212).
  Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
      c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr));
  if (!size || !at) return {};
  return {at->dst_x, at->dst_y, size->width, size->height};
}

std::optional<Extents> XClient::FrameExtents(xcb_window_t window) {
  const auto v = Property32(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
  // Not set yet, or malformed. ManagerServes relies on this to go on waiting.
  if (v.size() != 4) return std::nullopt;
  return Extents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                 static_cast<int>(v[3])};
}

std::optional<long> XClient::Ping(xcb_window_t window, std::chrono::milliseconds limit) {
  const xcb_atom_t protocols = Atom("WM_PROTOCOLS");
  const xcb_atom_t ping = Atom("_NET_WM_PING");
  // A new stamp for each ping, so a late answer to one that timed out is not taken for this one's.
  const std::uint32_t stamp = ++pingStamp_;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = protocols;
  message.data.data32[0] = ping;
  message.data.data32[1] = stamp;
  message.data.data32[2] = window;
  // The answer goes to the root window, to the client that redirects its children's
  // requests: for the time of the ping, that is us.
  std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  Reply<xcb_generic_error_t> refused(xcb_request_check(
      c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask)));
  if (refused) return std::nullopt;  // a window manager runs
  // Gives up the redirect on every way out. While it is held, other clients' requests to map
  // windows on the root come to us instead of being carried out, and no window manager could
  // start.
  struct Release {
    XClient& x;
    ~Release() {
      const std::uint32_t none = 0;
      xcb_change_window_attributes(x.c_, x.root_, XCB_CW_EVENT_MASK, &none);
      xcb_flush(x.c_);
    }
  } release{*this};

  const auto sent = Clock::now();
  xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(c_);
  const auto deadline = sent + limit;
  while (Clock::now() < deadline) {
    // Empties xcb's own queue before sleeping: events already read from the socket would not wake
    // the poll below.
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c_)}) {
      // The top bit marks events made by a client's send request, as the answer is; it is masked
      // off before comparing.
      if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
      const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
      if (answer->window == root_ && answer->type == protocols && answer->data.data32[0] == ping &&
          answer->data.data32[1] == stamp) {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
      }
    }
    // Sleeps at most 5 ms at a time, so the limit is overrun only slightly. The result does not
    // matter, since the loop looks again either way.
    pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
    ::poll(&p, 1, 5);
  }
  return std::nullopt;
}

// Only asks: it returns once the message is sent, and the window may still be there.
void XClient::AskToClose(xcb_window_t window) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom("WM_PROTOCOLS");
  message.data.data32[0] = Atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(c_);
}

void XClient::Click(int x, int y) {
  // Button events carry no position of their own, so the pointer is moved first. The pauses give
  // the program time to notice the pointer and then the press.
  xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                      static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
  xcb_flush(c_);
  std::this_thread::sleep_for(30ms);
  xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
  xcb_flush(c_);
  std::this_thread::sleep_for(30ms);
  xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
  Sync();
}

std::vector<std::uint8_t> XClient::Capture(const Rect& area) {
  // Taken from the root, so it shows whatever is visible there, a Cover() window included. An area
  // reaching off the screen is refused by the server and gives an empty result.
  Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
      c_,
      xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(area.x),
                    static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                    static_cast<std::uint16_t>(area.height), ~0u),
      nullptr));
  if (!image) return {};
  const std::uint8_t* data = xcb_get_image_data(image.get());
  return {data, data + xcb_get_image_data_length(image.get())};
}

xcb_window_t XClient::Cover(const Rect& area) {
  const xcb_window_t cover = xcb_generate_id(c_);
  // The values must follow the order of the mask bits: background pixel first, then
  // override-redirect, which keeps a window manager from framing or moving the cover.
  const std::uint32_t values[] = {0x00ff00ffu, 1};  // a colour the window does not have
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, cover, root_, static_cast<std::int16_t>(area.x),
                    static_cast<std::int16_t>(area.y), static_cast<std::uint16_t>(area.width),
                    static_cast<std::uint16_t>(area.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_map_window(c_, cover);
  Sync();
  return cover;
}

void XClient::Uncover(xcb_window_t cover) {
  xcb_destroy_window(c_, cover);
  // The cover is gone from the server after this, but the program beneath repaints in its own
  // time.
  Sync();
}

void XClient::Sync() {
  // The server handles one connection's requests in order, so the reply to this cheap query proves
  // the earlier ones are done. The focus itself is ignored, and other clients may not have reacted
  // yet.
  Reply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

}  // namespace xtest
