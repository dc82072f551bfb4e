// The real program on an X display of its own: where its window appears, with and without a
// window manager, and the icon it carries.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "XSession.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kTitle = "NXR4 設定/校正プログラム";

// QCoreApplication takes argc by reference and keeps using argv, so these stand at namespace scope
// and outlive the application object made in SetUpTestSuite.
int argc = 1;
char arg0[] = "desktop_tests";
char* argv[] = {arg0, nullptr};

// The real nxr4cal on the display; ended with the test.
class Tool {
 public:
  explicit Tool(const std::string& display) : process_(Options(display, runtime_.path())) {}

 private:
  static testsupport::Options Options(const std::string& display, const QString& runtime) {
    testsupport::Options o;
    o.argv = {NXR4CAL_EXE};
    const char* lsan = std::getenv("LSAN_OPTIONS");
    o.env = {{"DISPLAY", display},
             {"QT_QPA_PLATFORM", "xcb"},
             {"XDG_RUNTIME_DIR", runtime.toStdString()},
             {"XDG_CONFIG_HOME", runtime.toStdString() + "/config"},
             // Under the leak checker: what the X11 plugin's D-Bus library keeps is not ours.
             {"LSAN_OPTIONS",
              std::string(lsan != nullptr ? lsan : "") + ":suppressions=" LSAN_SUPPRESSIONS}};
    // Only output and error are thrown away here; a failure shows up through the X display, not
    // through text the tool prints.
    o.out = o.err = testsupport::Stream::kNull;
    return o;
  }

  // Declared before process_: the directory must exist when the child's environment is built from
  // its path, and members go in reverse order, so the child is gone before the directory is
  // removed.
  QTemporaryDir runtime_;
  testsupport::Child process_;  // killed and reaped with the test
};

// Silent starts no manager process: the server comes up as for None, and the test's own connection
// poses as the manager.
enum class Manager { None, Openbox, Silent };

struct PlacementCase {
  const char* name;
  Manager manager;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.name;
}

class DesktopTest : public testing::Test {
 protected:
  // Runs once for each suite built on this fixture; the local static keeps it to one application
  // object per process.
  static void SetUpTestSuite() { static QCoreApplication app(argc, argv); }
};

class Placement : public DesktopTest, public testing::WithParamInterface<PlacementCase> {};

// A manager that says it answers frame requests and never does: the tool must not wait for
// ever, and centres by what it knows.
void PretendAManager(xtest::XClient& x) {
  xcb_connection_t* c = x.Connection();
  const xcb_window_t check = xcb_generate_id(c);
  // Never mapped, it only has to exist. The server destroys it when x disconnects, so x must
  // outlive the tool that looks at it.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, check, x.Root(), -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t checkAtom = x.Atom("_NET_SUPPORTING_WM_CHECK");
  // The root names the check window and the check window names itself; a client compares the two
  // to tell a live manager from a property left behind by a dead one.
  for (xcb_window_t on : {x.Root(), check})
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, checkAtom, XCB_ATOM_WINDOW, 32, 1, &check);
  const xcb_atom_t supported[] = {x.Atom("_NET_REQUEST_FRAME_EXTENTS"),
                                  x.Atom("_NET_FRAME_EXTENTS")};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, x.Root(), x.Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM,
                      32, 2, supported);
  // The last property change may still sit in xcb's buffer; without the flush the tool could start
  // and find no manager announced.
  xcb_flush(c);
}

TEST_P(Placement, TheWholeWindowIsCentredFromTheFirstFrame) {
  const PlacementCase& c = GetParam();
  xtest::XServer server(c.manager == Manager::Openbox ? xtest::XServer::Manager::Openbox
                                                      : xtest::XServer::Manager::None);
  ASSERT_FALSE(server.Display().empty()) << server.Why();
  xtest::XClient x(server.Display());
  ASSERT_TRUE(x.Ok());
  if (c.manager == Manager::Silent) PretendAManager(x);

  Tool tool(server.Display());
  const auto window = x.WaitForWindow(kTitle, 20s);
  ASSERT_TRUE(window.has_value()) << "the window did not appear";

  // Where the client area is from the moment it is on screen: it must not move.
  const xtest::Rect first = x.Geometry(*window);
  // About fifty samples over one second, so a late correction of the position is caught and not
  // just the final place.
  const auto until = Clock::now() + 1s;
  while (Clock::now() < until) {
    const xtest::Rect now = x.Geometry(*window);
    ASSERT_EQ(now.x, first.x) << "the window jumped";
    ASSERT_EQ(now.y, first.y) << "the window jumped";
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(first.width, 488);
  EXPECT_EQ(first.height, 358);

  const auto extents = x.FrameExtents(*window);
  if (c.manager == Manager::Openbox) {
    // Must stop the test here, because extents is dereferenced below.
    ASSERT_TRUE(extents.has_value());
    EXPECT_GT(extents->top, 0) << "a title bar";
  }
  const xtest::Extents frame = c.manager == Manager::Openbox ? *extents : xtest::Extents{};
  // The centre of the frame, not of the client area. With no frame on the 1024x768 screen, x = 268
  // gives 268 + 488 / 2 = 512, exactly half the width. With a top of 20 and a bottom of 5, a
  // client y of 212 gives 192 + 383 / 2.0 = 383.5 against 384, which is why a pixel of tolerance
  // is allowed.
  const double centreX = first.x - frame.left + (first.width + frame.left + frame.right) / 2.0;
  const double centreY = first.y - frame.top + (first.height + frame.top + frame.bottom) / 2.0;
  EXPECT_LE(std::abs(centreX - x.ScreenWidth() / 2.0), 1.0) << "frame x " << first.x - frame.left;
  EXPECT_LE(std::abs(centreY - x.ScreenHeight() / 2.0), 1.0) << "frame y " << first.y - frame.top;
}

INSTANTIATE_TEST_SUITE_P(Desktop, Placement,
                         testing::Values(PlacementCase{"Openbox", Manager::Openbox},
                                         PlacementCase{"NoManager", Manager::None},
                                         PlacementCase{"ManagerThatNeverAnswers", Manager::Silent}),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                           // Becomes part of the test's name, so each must be unique and made of
                           // letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// The pictures in _NET_WM_ICON: width, height, then ARGB pixels row by row, for each size.
std::vector<QImage> IconPictures(const std::vector<std::uint32_t>& data) {
  std::vector<QImage> pictures;
  std::size_t at = 0;
  // Each turn needs a whole two-item header. A 48x48 picture at the start has its pixels in items
  // 2 to 2305, and the next header is read at 2306.
  while (at + 2 <= data.size()) {
    const auto width = static_cast<int>(data[at]);
    const auto height = static_cast<int>(data[at + 1]);
    at += 2;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // One bad size or a cut-off picture discards the whole list, so the caller's check on the
    // number of pictures fails rather than comparing half an icon.
    if (width <= 0 || height <= 0 || at + count > data.size()) return {};
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      // Both sides hold a pixel as one 32-bit ARGB value in the machine's byte order, so a row is
      // copied without conversion.
      std::memcpy(picture.scanLine(y), &data[at + static_cast<std::size_t>(y * width)],
                  static_cast<std::size_t>(width) * 4);
    }
    pictures.push_back(picture);
    at += count;
  }
  return pictures;
}

// The same picture, but for the rounding of Qt's premultiplied alpha on the way.
bool SamePicture(const QImage& got, const char* file) {
  // Premultiplying also makes fully transparent pixels equal, whatever colour they carried.
  const QImage a = got.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // A file that cannot be loaded gives a null image; it must count as a difference.
  if (b.isNull() || a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = a.constScanLine(y);
    const auto* q = b.constScanLine(y);
    // Compares channel by channel, four bytes to a pixel: 127 against 128 passes, 127 against 129
    // does not.
    for (int i = 0; i < a.width() * 4; ++i)
      if (std::abs(int{p[i]} - int{q[i]}) > 1) return false;
  }
  return true;
}

TEST_F(DesktopTest, TheWindowCarriesTheMenuEntrysIcon) {
  xtest::XServer server;
  ASSERT_FALSE(server.Display().empty()) << server.Why();
  xtest::XClient x(server.Display());
  ASSERT_TRUE(x.Ok());
  Tool tool(server.Display());
  const auto window = x.WaitForWindow(kTitle, 20s);
  ASSERT_TRUE(window.has_value());

  const auto pictures = IconPictures(x.Property32(*window, "_NET_WM_ICON", XCB_ATOM_CARDINAL));
  // Both entries are indexed below, and their order in the property is part of what is checked.
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_TRUE(SamePicture(pictures[0], ICON_48));
  EXPECT_TRUE(SamePicture(pictures[1], ICON_256));
}

}  // namespace
