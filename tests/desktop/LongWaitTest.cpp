// The real window on an X display of its own during a 5 s zero calibration: the test plays
// the user and the window manager from a second X connection.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "NXR4_Cal_Main.h"
#include "Native.h"
#include "SerialDrv.h"
#include "SimProcess.h"
#include "SingleInstance.h"
#include "WaitHook.h"
#include "XSession.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Set once in SetUp, before any test runs. The user thread opens its own connection with it.
std::string display;

// The display and the application on it live for the whole program, which must not start a
// server merely to list its tests.
class DisplayEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // The server comes first because its display name must be in the environment before the
    // application is created, which is when Qt chooses its platform and connects. If the server
    // fails, the assertion returns with app_ still null.
    server_ = std::make_unique<xtest::XServer>();
    ASSERT_FALSE(server_->Display().empty()) << server_->Why();
    display = server_->Display();
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    app_ = std::make_unique<fw::TApplication>();
    app_->Initialize();
    app_->SetTitle("NXR4_Cal");
  }
  void TearDown() override {
    // The application is connected to the display, so it has to go before the server does.
    app_.reset();
    server_.reset();
  }

 private:
  std::unique_ptr<xtest::XServer> server_;
  std::unique_ptr<fw::TApplication> app_;
};

// Registering only constructs the object; SetUp runs when tests are run, not when they are listed.
// GoogleTest owns the object and deletes it, and the variable exists just to have its initializer
// run.
[[maybe_unused]] auto* const environment =
    testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// Notes the status line and whether the calibration still ran when the window closed.
class CloseWatch : public QObject {
 public:
  // Keeps references to both arguments, so the flag and the form must still be there whenever a
  // close event arrives.
  CloseWatch(TFormMain& form, const std::atomic<bool>& running) : form_(form), running_(running) {
    fw::WidgetOf(&form)->installEventFilter(this);
  }
  bool Closed() const { return closed_; }
  bool RunningAtClose() const { return runningAtClose_; }
  const std::string& StatusAtClose() const { return statusAtClose_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Only the first close is noted, with the state at that moment. Returning false below passes
    // the event on, so watching does not keep the window from closing.
    if (event->type() == QEvent::Close && !closed_) {
      closed_ = true;
      runningAtClose_ = running_;
      statusAtClose_ = form_.Edit3->Text();
    }
    return false;
  }

 private:
  TFormMain& form_;
  const std::atomic<bool>& running_;
  bool closed_ = false;
  bool runningAtClose_ = false;
  std::string statusAtClose_;
};

std::vector<std::string> ToolLines(const std::filesystem::path& trace) {
  std::vector<std::string> lines;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // The marker is 8 characters long, so at + 8 is where the command starts: a line ending in "
    // tool  CZ\r" gives "CZ\r", with the \r spelled out as two characters.
    const auto at = line.find("  tool  ");
    if (at != std::string::npos) lines.push_back(line.substr(at + 8));
  }
  return lines;
}

QPoint Centre(fw::TControl* control) {
  return fw::WidgetOf(control)->mapToGlobal(fw::WidgetOf(control)->rect().center());
}

enum class Action { QuitClick, CloseRequest, SecondStart };

struct DuringTheWait {
  const char* name;
  Action action;  // what happens 2 s into the calibration
};

void PrintTo(const DuringTheWait& c, std::ostream* out) {
  *out << c.name;
}

class LongWait : public testing::TestWithParam<DuringTheWait> {};

TEST_P(LongWait, WindowPaintsAndAnswersPingsAndHoldsWhatComesUntilTheEnd) {
  const DuringTheWait& c = GetParam();
  simtest::ScratchConfig config(c.name);
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  const auto trace = config.Path() / "trace.txt";
  simtest::SimProcess unit(config.Path(),
                           {"--com", "3", "--calibration-time", "5000", "--trace", trace.string()});
  ASSERT_FALSE(unit.WaitReady().empty());

  auto form = fw::MakeForm<TFormMain>();
  // The index counts from 0, so 2 has to lead to the simulator's --com 3; otherwise the
  // confirmation expected below would not appear.
  form->ComboBox1->SetItemIndex(2);
  form->CheckBtn->Click();
  ASSERT_EQ(form->Edit3->Text(), "NXR4 ユニット接続確認できました : S100");
  // The connection check has already sent lines. Counting them here lets the end of the test
  // compare only what was sent afterwards.
  const std::size_t connected = ToolLines(trace).size();

  QTemporaryDir runtime;
  std::vector<bool> cameForwardWhileRunning;
  std::atomic<bool> running{false};
  std::atomic<bool> ended{false};
  app::InstanceBeacon beacon(runtime.path().toStdString(), "NXR4_Cal", [&] {
    cameForwardWhileRunning.push_back(running);
    form->ShowNormalInFront();
  });
  ASSERT_TRUE(beacon.Listening());

  // Zero means the handler has not started. The start time is kept as a plain count so that the
  // user thread can read it atomically.
  std::atomic<Clock::rep> begun{0};
  // Wraps the form's own handler to mark its start and end. running is cleared before ended is
  // set, so whoever sees ended also sees that the calibration is over.
  form->Cal_Zero_Btn->OnClick = [&](fw::TComponent* sender) {
    begun = Clock::now().time_since_epoch().count();
    running = true;
    form->Cal_Zero_BtnClick(sender);
    running = false;
    ended = true;
  };
  CloseWatch closes(*form, running);
  // A timer of the program's own (the driver's poll timer is one) does not run in the
  // wait; the handler's own ProcessMessages before the wait runs everything, as before.
  int ticks = 0;
  int ticksInTheWait = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    if (fw::WaitHookRunning()) ++ticksInTheWait;
  });
  ticker.start(10);

  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fw::WidgetOf(form)));
  QTest::qWait(300);  // the first paint
  // The window id and the positions are read here on the GUI thread, after the window is exposed,
  // so that the user thread need not touch a widget.
  const auto window = static_cast<xcb_window_t>(fw::WidgetOf(form)->winId());
  const QPoint zero = Centre(form->Cal_Zero_Btn);
  const QPoint quit = Centre(form->QuitBtn);
  const QPoint corner = fw::WidgetOf(form)->mapToGlobal(QPoint(0, 0));
  const xtest::Rect area{corner.x(), corner.y(), form->ClientWidth(), form->ClientHeight()};

  struct Seen {
    std::optional<long> pings[2];
    bool pingedWhileRunning[2] = {false, false};
    std::vector<std::uint8_t> before, covered, after;
    bool actedWhileRunning = false;
    bool copyFound = false;
  } seen;
  // Plays the user while the main thread is busy in the handler. It shares only atomics and plain
  // values with it, and seen is read only after join(), so seen needs no lock.
  std::thread user([&] {
    xtest::XClient x(display);
    if (!x.Ok()) return;
    x.Click(zero.x(), zero.y());
    const auto deadline = Clock::now() + 10s;
    while (begun == 0 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    const Clock::time_point start{Clock::duration{begun.load()}};
    // running is read after the answer has come. If it is still true, the answer came during the
    // calibration and not once it was over.
    const auto ping = [&](int i) {
      seen.pings[i] = x.Ping(window, 3s);
      seen.pingedWhileRunning[i] = running;
    };

    std::this_thread::sleep_until(start + 1s);
    ping(0);
    // Uncovered again, the window must paint itself again.
    seen.before = x.Capture(area);
    // Three captures of the same area: covered must differ from before, which proves the cover was
    // really on top, and after must equal before, which proves the window painted itself again.
    const xcb_window_t cover = x.Cover(area);
    std::this_thread::sleep_for(100ms);
    seen.covered = x.Capture(area);
    x.Uncover(cover);
    std::this_thread::sleep_for(300ms);
    seen.after = x.Capture(area);

    std::this_thread::sleep_until(start + 2s);
    seen.actedWhileRunning = running;
    switch (c.action) {
      case Action::QuitClick:
        x.Click(quit.x(), quit.y());
        break;
      case Action::CloseRequest:
        x.AskToClose(window);
        break;
      case Action::SecondStart: {
        // What a refused second copy does (its box aside).
        app::RunningCopy copy(runtime.path().toStdString(), "NXR4_Cal");
        seen.copyFound = copy.Found();
        copy.ComeForward();
        break;
      }
    }
    // The second ping comes 2 s after the action, with the click or request still held back, and 1
    // s before the 5 s calibration ends.
    std::this_thread::sleep_until(start + 4s);
    ping(1);
  });

  // The end of the handler is not enough: what was held back is delivered only after it, so the
  // loop goes on until the close or the coming forward has happened.
  const auto done = [&] {
    return ended &&
           (c.action == Action::SecondStart ? !cameForwardWhileRunning.empty() : closes.Closed());
  };
  const auto deadline = Clock::now() + 30s;
  while (!done() && Clock::now() < deadline) QTest::qWait(10);
  // Joined before any fatal assertion can return, as destroying a joinable std::thread ends the
  // program.
  user.join();

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "ping at 1 s" : "ping at 4 s");
    ASSERT_TRUE(seen.pings[i].has_value()) << "no answer within 3 s";
    EXPECT_LT(*seen.pings[i], 500);
    RecordProperty(i == 0 ? "ping_at_1s_ms" : "ping_at_4s_ms", static_cast<int>(*seen.pings[i]));
    EXPECT_TRUE(seen.pingedWhileRunning[i]);
  }
  // Two empty captures would compare equal, so the repaint check means something only when there
  // are pixels.
  ASSERT_FALSE(seen.before.empty());
  EXPECT_NE(seen.covered, seen.before) << "the cover was not seen";
  EXPECT_EQ(seen.after, seen.before) << "not painted again during the wait";

  // Shows that the ticker works at all; otherwise zero ticks in the wait would prove nothing.
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(ticksInTheWait, 0);
  EXPECT_TRUE(seen.actedWhileRunning);
  ASSERT_TRUE(ended);
  EXPECT_EQ(form->Edit3->Text(), "ゼロ校正完了 ...");
  if (c.action == Action::SecondStart) {
    EXPECT_TRUE(seen.copyFound);
    // Exactly one entry, and it is false: the window came forward once, after the calibration had
    // ended.
    EXPECT_EQ(cameForwardWhileRunning, std::vector<bool>{false});
    EXPECT_FALSE(closes.Closed());
  } else {
    ASSERT_TRUE(closes.Closed());
    EXPECT_FALSE(closes.RunningAtClose());
    EXPECT_EQ(closes.StatusAtClose(), "ゼロ校正完了 ...");
  }
  const auto lines = ToolLines(trace);
  // Nothing but the calibration's own two commands: neither closing nor a second start sent the
  // unit anything more.
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(connected), lines.end()),
      (std::vector<std::string>{"SON\\r", "CZ\\r"}));
  // Declared early, the form would otherwise be destroyed after closes and the flags that its
  // OnClick refers to.
  form.reset();
}

INSTANTIATE_TEST_SUITE_P(Desktop, LongWait,
                         testing::Values(DuringTheWait{"QuitClicked", Action::QuitClick},
                                         DuringTheWait{"WindowManagerCloses", Action::CloseRequest},
                                         DuringTheWait{"SecondStart", Action::SecondStart}),
                         [](const testing::TestParamInfo<DuringTheWait>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
