/*
 * Exceptions thrown in a click handler, in Qt's event dispatch or while a form is created must end
 * up as one message box, after which the program goes on. A BoxWatcher is set up before the step
 * that throws and then holds the boxes to check. The remaining tests cover the create and destroy
 * events, the handling of pending events and the end of the main loop.
 */
#include "Application.h"
#include "Native.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include "Exception.h"
#include "Form.h"
#include "StdCtrls.h"
#include "UiTestSupport.h"

namespace {

using uitest::App;
using uitest::BoxWatcher;

// The last byte decides: a stop is added when it is greater than '.', 0x2E. So '/' (0x2F) gets one
// and '-' (0x2D) does not. The bytes must count as unsigned: the last byte of "。" in UTF-8 is
// 0x82, which as a signed char would be negative and get no stop. An empty message has no last
// byte and stays empty.
TEST(ExceptionReportText, AppendsAFullStopOnlyAfterCharactersThatSortAfterIt) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"abc", "abc."},
      {"abc.", "abc."},     // already ends with one
      {"abc!", "abc!"},     // '!' sorts before '.'
      {"100 -", "100 -"},   // so does '-'
      {"a b ", "a b "},     // and the blank
      {"path/", "path/."},  // '/' is the first byte after '.'
      {"7", "7."},
      {"'x' は整数ではありません", "'x' は整数ではありません."},  // multi-byte end
      {"全角。", "全角。."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::ExceptionReportText(c.message), c.shown) << "message: " << c.message;
  }
}

fw::TButton* AddButton(fw::TForm* form, int left) {
  auto* button = new fw::TButton(form);  // owned by the form
  button->SetParent(form);
  button->SetBounds(left, 10, 75, 25);
  return button;
}

TEST(DefaultErrorHandler, ReportsWhatEscapesAClickAndTheWindowGoesOn) {
  App();
  auto form = fw::MakeForm<fw::TForm>();
  form->SetClientSize(300, 100);
  auto* failing = AddButton(form.get(), 10);
  auto* working = AddButton(form.get(), 100);
  auto* edit = new fw::TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(10, 50, 100, 20);

  failing->OnClick = [&](fw::TComponent*) {
    edit->SetText("before");
    throw fw::EConvertError("'1x' は整数ではありません");
    edit->SetText("after");  // never reached
  };
  int workingClicks = 0;
  working->OnClick = [&](fw::TComponent*) { ++workingClicks; };
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fw::WidgetOf(form)));

  BoxWatcher boxes;
  QTest::mouseClick(fw::WidgetOf(failing), Qt::LeftButton);
  // This must be an ASSERT, since element 0 is read next and does not exist if no box was shown.
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].caption, "NXR4_Cal");
  EXPECT_EQ(boxes.Seen()[0].text, "'1x' は整数ではありません.");
  EXPECT_EQ(boxes.Seen()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.Seen()[0].buttonCount, 1);
  EXPECT_EQ(edit->Text(), "before");  // nothing is undone

  QTest::mouseClick(fw::WidgetOf(working), Qt::LeftButton);
  EXPECT_EQ(workingClicks, 1);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(boxes.Seen().size(), 1u);
}

// The exception leaves a plain QObject's event(), with no framework control or handler in between,
// so it has to be caught around Qt's delivery of events.
TEST(DefaultErrorHandler, CatchesAtTheQtDispatchToo) {
  App();
  class Thrower : public QObject {
   public:
    bool event(QEvent* event) override {
      if (event->type() == QEvent::User) throw fw::Exception("外れた");
      return QObject::event(event);
    }
  } thrower;
  BoxWatcher boxes;
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));  // Qt owns the event
  // postEvent only queues the event; event() runs, and throws, inside this call.
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, "外れた.");
}

TEST(DefaultErrorHandler, ReportsAFailedCreateAndKeepsTheForm) {
  App();
  struct FailingForm : fw::TForm {
    explicit FailingForm(fw::TComponent* owner) : fw::TForm(owner) {
      // The handler is set in the constructor so that it is in place when MakeForm raises the
      // create event. The exception must not leave MakeForm, or there would be no form to show
      // below.
      OnCreate = [](fw::TComponent*) { throw fw::Exception("作成できません"); };
    }
  };
  BoxWatcher boxes;
  auto form = fw::MakeForm<FailingForm>();
  ASSERT_EQ(boxes.Seen().size(), 1u);
  EXPECT_EQ(boxes.Seen()[0].text, "作成できません.");
  form->Show();
  EXPECT_TRUE(form->Visible());
}

TEST(Form, CreateAndDestroyEventsFireOnceEach) {
  App();
  int created = 0;
  int destroyed = 0;
  struct CountingForm : fw::TForm {
    using fw::TForm::TForm;
  };
  {
    // The form is built by hand instead of through MakeForm, so the counters can be attached
    // before AfterConstruction. Calling that twice must still raise the create event once.
    fw::FormPtr<CountingForm> form(new CountingForm(nullptr));
    form->OnCreate = [&](fw::TComponent*) { ++created; };
    form->OnDestroy = [&](fw::TComponent*) { ++destroyed; };
    form->AfterConstruction();
    form->AfterConstruction();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Application, ProcessMessagesRunsWhatIsPendingAndReturns) {
  int ran = 0;
  QTimer::singleShot(0, [&] { ++ran; });
  App().ProcessMessages();
  EXPECT_EQ(ran, 1);
  App().ProcessMessages();
  EXPECT_EQ(ran, 1);
}

// Uses the application's main window, so it stays the only test that creates one.
TEST(Application, EscapeKeepsTheMainWindowAndACloseRequestEndsTheLoop) {
  fw::TApplication& app = App();
  fw::TForm* form = nullptr;
  app.CreateForm(form);
  ASSERT_EQ(app.MainForm(), form);
  form->SetClientSize(200, 100);

  bool openAfterEscape = false;
  bool timedOut = false;
  // Set up before Run, which does not return until the loop ends; the steps therefore run from
  // inside the loop.
  QTimer::singleShot(50, [&] {
    QTest::keyClick(fw::WidgetOf(form), Qt::Key_Escape);
    openAfterEscape = form->Visible();
    fw::WidgetOf(form)->close();  // what the window manager's close request does
  });
  QTimer::singleShot(20000, [&] {
    timedOut = true;
    QApplication::quit();
  });
  app.Run();
  // Run returns after the timeout as well, so this flag tells a loop ended by the close request
  // from one that had to be stopped.
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(openAfterEscape);
  EXPECT_TRUE(app.Terminated());
  // The form is still read after the loop, so closing it has to hide it and leave the object
  // alive.
  EXPECT_FALSE(form->Visible());
}

}  // namespace
