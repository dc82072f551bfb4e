// The same window written directly on Qt Widgets, as the yardstick for the tool's start.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <iterator>

namespace {

QFont Font(const char* family, int pixels, bool bold) {
  QFont font(family);
  // Pixels, not points, so the text keeps its size against the fixed coordinates whatever the
  // screen's DPI.
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// Coordinates count from the parent's corner, not the window's: the field at 136, 24 in the panel
// at 24, 56 lies at 160, 80 in the window. There is no layout, so nothing moves or grows to fit.
template <class T>
T* Place(QWidget* parent, int left, int top, int width, int height) {
  auto* widget = new T(parent);  // owned by its parent
  widget->setGeometry(left, top, width, height);
  return widget;
}

// The size is worked out from the text and the font, so adjustSize has to follow setFont.
QLabel* Label(QWidget* parent, int left, int top, const char* text, const QFont& font) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);  // owned by its parent
  label->setFont(font);
  label->adjustSize();
  label->move(left, top);
  return label;
}

QPushButton* Button(QWidget* parent, int left, int top, int width, const char* text) {
  auto* button = Place<QPushButton>(parent, left, top, width, 25);
  button->setText(QString::fromUtf8(text));
  // Tab passes over the buttons; the tab order set near the end of main covers just the fields,
  // lists and check boxes.
  button->setFocusPolicy(Qt::ClickFocus);
  return button;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QFont gothic16 = Font("IPAGothic", 16, false);
  const QFont gothic16Bold = Font("IPAGothic", 16, true);
  const QFont pgothic13Bold = Font("IPAPGothic", 13, true);

  // CustomizeWindowHint drops the default title bar hints, leaving the title alone. Declared after
  // app, the window and the widgets it owns are destroyed before it.
  QWidget window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window.setWindowTitle(QString::fromUtf8("NXR4 設定/校正プログラム"));
  window.setFixedSize(488, 358);
  window.setFont(Font("IPAPGothic", 12, false));

  Button(&window, 380, 304, 75, "終了");
  Button(&window, 380, 272, 75, "接続確認");
  auto* ports = Place<QComboBox>(&window, 380, 244, 73, 20);
  // COM1 to COM20 and one empty entry make 21; the first item added becomes the current one, so
  // COM1 is shown at start.
  for (int n = 1; n <= 20; ++n) ports->addItem(QStringLiteral("COM%1").arg(n));
  ports->addItem(QString());

  auto* panel1 = Place<QFrame>(&window, 24, 56, 241, 177);
  panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Label(panel1, 24, 28, "ＦＳ表示 = ", gothic16);
  auto* edit2 = Place<QLineEdit>(panel1, 136, 24, 73, 24);
  edit2->setFont(gothic16Bold);
  edit2->setText("050000");
  Label(panel1, 24, 62, "小数点表示 = ", gothic16);
  auto* points = Place<QComboBox>(panel1, 136, 60, 81, 21);
  points->setFont(pgothic13Bold);
  points->addItems({"100000", "10000.0", "1000.00", "100.000", "10.0000", "1.00000"});
  Label(panel1, 24, 94, "計測周波数 = ", gothic16);
  auto* rates = Place<QComboBox>(panel1, 136, 92, 81, 21);
  rates->setFont(pgothic13Bold);
  rates->addItems({"4.7Hz", "7.5Hz", "10Hz", "20Hz", "50Hz", "60Hz", "100Hz", "200Hz", "400Hz",
                   "800Hz", "960Hz"});
  Button(panel1, 32, 136, 75, "設定書換え")->setEnabled(false);
  Button(panel1, 136, 136, 75, "設定読出し")->setEnabled(false);

  auto* panel2 = Place<QFrame>(&window, 272, 56, 185, 73);
  panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Button(panel2, 48, 24, 89, "ゼロ校正")->setEnabled(false);

  auto* panel3 = Place<QFrame>(&window, 272, 136, 185, 97);
  panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Label(panel3, 16, 21, "荷重値 =", Font("IPAPGothic", 16, false));
  auto* edit1 = Place<QLineEdit>(panel3, 88, 17, 81, 24);
  edit1->setFont(gothic16Bold);
  edit1->setText("+050000");
  Button(panel3, 48, 56, 89, "荷重校正")->setEnabled(false);

  auto* status = Place<QLineEdit>(&window, 24, 16, 433, 20);
  status->setText(QString::fromUtf8("COM番号を選んで接続確認して下さい"));
  auto* box1 = Place<QCheckBox>(&window, 256, 244, 89, 25);
  box1->setText("38.4k baud");
  auto* box2 = Place<QCheckBox>(&window, 256, 280, 81, 17);
  box2->setText("57.6k baud");
  // Both boxes may be off, but not both on. Ticking box1 while box2 is on clears box2; box2's own
  // handler then runs inside that call, finds its box unchecked and does nothing.
  QObject::connect(box1, &QCheckBox::toggled, [box1, box2] {
    if (box1->isChecked() && box2->isChecked()) box2->setChecked(false);
  });
  QObject::connect(box2, &QCheckBox::toggled, [box1, box2] {
    if (box2->isChecked() && box1->isChecked()) box1->setChecked(false);
  });
  QWidget* order[] = {ports, edit2, points, rates, edit1, status, box1, box2};
  // Each call links one widget to the next, so eight widgets take seven calls, made from the
  // front.
  for (std::size_t i = 1; i < std::size(order); ++i) {
    QWidget::setTabOrder(order[i - 1], order[i]);
  }

  // On a 1920 by 1080 screen this gives (1920 - 488) / 2 = 716 and (1080 - 358) / 2 = 361.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window.move((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
  window.show();
  return QApplication::exec();
}
