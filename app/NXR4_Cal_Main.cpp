/*
 * Builds the tool's single window in code and keeps the rules for which of its controls are
 * usable. The constructor creates the controls and wires their handlers; the five operations are
 * wrapped by app::Recorded so that a recorder can bracket them. FormCreate then sets the start
 * values and keeps the operation buttons off until a connection check succeeds. Operations switch
 * the buttons through four named sets, and the set applied last also serves as the operation's
 * result. The driver behind the global CommPort is shared by the operations, the quit handler and
 * FormDestroy, which deletes it.
 */
#include "NXR4_Cal_Main.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "OperationRecord.h"
#include "Protocol.h"
#include "Screen.h"
#include "SerialDrv.h"

TFormMain* FormMain = nullptr;
TSerialDriver* CommPort = nullptr;

namespace {

const fw::TFont kWindowFont{"ＭＳ Ｐゴシック", 12, false};
const fw::TFont kGothic16{"ＭＳ ゴシック", 16, false};
const fw::TFont kGothic16Bold{"ＭＳ ゴシック", 16, true};
const fw::TFont kPGothic13Bold{"ＭＳ Ｐゴシック", 13, true};
const fw::TFont kPGothic16{"ＭＳ Ｐゴシック", 16, false};

std::vector<std::string> PortEntries() {
  std::vector<std::string> entries;
  // The position in the list is the port number: SetCommPortNum adds 1 to the index, so index 0 is
  // COM1, index 19 is COM20 and the blank entry at index 20 selects port 21. Inserting or sorting
  // entries would open the wrong port.
  for (int n = 1; n <= 20; ++n) entries.push_back("COM" + std::to_string(n));
  entries.emplace_back();  // stands for port 21
  return entries;
}

template <std::size_t N>
std::vector<std::string> Entries(const std::array<std::string_view, N>& list) {
  return {list.begin(), list.end()};
}

// Owner and parent are separate here: the form owns each control, while the parent is the form or
// one of its panels. Positions count from the parent's corner, so a control at 24, 28 in Panel1
// moves along with the panel.
template <class T>
T* Place(fw::TForm* form, fw::TControl* parent, int left, int top, int width, int height) {
  auto* control = new T(form);  // owned by the form
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

fw::TLabel* PlaceLabel(fw::TForm* form, fw::TControl* parent, int left, int top,
                       const std::string& caption, const fw::TFont& font) {
  auto* label = new fw::TLabel(form);  // owned by the form
  label->SetParent(parent);
  label->SetFont(font);
  label->SetCaption(caption);
  label->SetPosition(left, top);
  return label;
}

}  // namespace

TFormMain::TFormMain(fw::TComponent* AOwner) : fw::TForm(AOwner) {
  SetCaption(tr("NXR4 設定/校正プログラム"));
  SetClientSize(488, 358);
  SetFont(kWindowFont);

  QuitBtn = Place<fw::TButton>(this, this, 380, 304, 75, 25);
  QuitBtn->SetCaption(tr("終了"));
  CheckBtn = Place<fw::TButton>(this, this, 380, 272, 75, 25);
  CheckBtn->SetCaption(tr("接続確認"));
  ComboBox1 = Place<fw::TComboBox>(this, this, 380, 244, 73, 20);
  ComboBox1->SetItems(PortEntries());

  Panel1 = Place<fw::TPanel>(this, this, 24, 56, 241, 177);
  Label7 = PlaceLabel(this, Panel1, 24, 28, tr("ＦＳ表示 = "), kGothic16);
  Edit2 = Place<fw::TEdit>(this, Panel1, 136, 24, 73, 24);
  Edit2->SetFont(kGothic16Bold);
  Edit2->SetText("050000");
  Label8 = PlaceLabel(this, Panel1, 24, 62, tr("小数点表示 = "), kGothic16);
  ComboBox3 = Place<fw::TComboBox>(this, Panel1, 136, 60, 81, 21);
  ComboBox3->SetFont(kPGothic13Bold);
  // The order of this list matters, as does that of ComboBox4: reading selects an entry by the
  // index decoded from the unit's reply, and writing passes the selected index on to
  // ConfigureLine.
  ComboBox3->SetItems(Entries(nxr4::kDecimalPointEntries));
  Label9 = PlaceLabel(this, Panel1, 24, 94, tr("計測周波数 = "), kGothic16);
  ComboBox4 = Place<fw::TComboBox>(this, Panel1, 136, 92, 81, 21);
  ComboBox4->SetFont(kPGothic13Bold);
  ComboBox4->SetItems(Entries(nxr4::kRateEntries));
  Button1 = Place<fw::TButton>(this, Panel1, 32, 136, 75, 25);
  Button1->SetCaption(tr("設定書換え"));
  Button2 = Place<fw::TButton>(this, Panel1, 136, 136, 75, 25);
  Button2->SetCaption(tr("設定読出し"));

  Panel2 = Place<fw::TPanel>(this, this, 272, 56, 185, 73);
  Cal_Zero_Btn = Place<fw::TButton>(this, Panel2, 48, 24, 89, 25);
  Cal_Zero_Btn->SetCaption(tr("ゼロ校正"));

  Panel3 = Place<fw::TPanel>(this, this, 272, 136, 185, 97);
  Label1 = PlaceLabel(this, Panel3, 16, 21, tr("荷重値 ="), kPGothic16);
  Edit1 = Place<fw::TEdit>(this, Panel3, 88, 17, 81, 24);
  Edit1->SetFont(kGothic16Bold);
  Edit1->SetText("+050000");
  CalBtn = Place<fw::TButton>(this, Panel3, 48, 56, 89, 25);
  CalBtn->SetCaption(tr("荷重校正"));

  Edit3 = Place<fw::TEdit>(this, this, 24, 16, 433, 20);
  Edit3->SetText("Edit3");
  CheckBox1 = Place<fw::TCheckBox>(this, this, 256, 244, 89, 25);
  CheckBox1->SetCaption("38.4k baud");
  CheckBox2 = Place<fw::TCheckBox>(this, this, 256, 280, 81, 17);
  CheckBox2->SetCaption("57.6k baud");

  // Screen readers name each input after its label, or by what it is.
  Label7->SetFocusControl(Edit2);
  Label8->SetFocusControl(ComboBox3);
  Label9->SetFocusControl(ComboBox4);
  Label1->SetFocusControl(Edit1);
  ComboBox1->SetAccessibleName(tr("COM番号"));
  Edit3->SetAccessibleName(tr("状態"));

  // Names the input controls only; no button is in this list.
  SetTabOrder({ComboBox1, Edit2, ComboBox3, ComboBox4, Edit1, Edit3, CheckBox1, CheckBox2});

  QuitBtn->OnClick = fw::Bind(this, &TFormMain::QuitBtnClick);
  // The five operations go into the calibration record and the trace, when they are on.
  using record::Operation;
  CheckBtn->OnClick = app::Recorded(this, &TFormMain::CheckBtnClick, Operation::Check);
  Button1->OnClick = app::Recorded(this, &TFormMain::Button1Click, Operation::Write);
  Button2->OnClick = app::Recorded(this, &TFormMain::Button2Click, Operation::Read);
  Cal_Zero_Btn->OnClick = app::Recorded(this, &TFormMain::Cal_Zero_BtnClick, Operation::Zero);
  CalBtn->OnClick = app::Recorded(this, &TFormMain::CalBtnClick, Operation::Load);
  CheckBox1->OnClick = fw::Bind(this, &TFormMain::CheckBox1Click);
  CheckBox2->OnClick = fw::Bind(this, &TFormMain::CheckBox2Click);
  OnCreate = fw::Bind(this, &TFormMain::FormCreate);
  OnDestroy = fw::Bind(this, &TFormMain::FormDestroy);
}

// Runs through OnCreate, which the constructor binds. The lists were filled there without a
// selection, so the first entry of each is chosen here.
void TFormMain::FormCreate(fw::TComponent*) {
  ComboBox1->SetItemIndex(0);
  ComboBox3->SetItemIndex(0);
  ComboBox4->SetItemIndex(0);
  Edit1->SetText("+050000");
  Edit2->SetText("050000");
  Edit3->SetText(tr("COM番号を選んで接続確認して下さい"));
  // These flags are set directly and not through SetOperationControls, so LastControlSet stays
  // csNone until the first operation. CheckBtn and the speed boxes are left alone, since a
  // connection check is the first step.
  Button1->SetEnabled(false);
  Button2->SetEnabled(false);
  Cal_Zero_Btn->SetEnabled(false);
  CalBtn->SetEnabled(false);
  // Integer division truncates toward zero, also when the screen is the smaller.
  SetTop((fw::Screen->Height() - Height()) / 2);
  // A screen 5 pixels narrower than the window gives -5 / 2 = -2, not -3.
  SetLeft((fw::Screen->Width() - Width()) / 2);
}

// CheckBtnClick creates the driver with this window as its owner. Deleting it here and clearing
// the global keeps CommPort from pointing to a destroyed object.
void TFormMain::FormDestroy(fw::TComponent*) {
  if (CommPort != nullptr) {
    delete CommPort;  // closes the port if it is still open
    CommPort = nullptr;
  }
}

void TFormMain::QuitBtnClick(fw::TComponent*) {
  // Only disconnects; the driver object stays until FormDestroy or the next CommPort_Close deletes
  // it.
  if (CommPort != nullptr) CommPort->Disconnect();
  Close();
}

// The two speed boxes exclude each other, but both may be off, which SetCommPortBaudRate takes as
// 115200. Should clearing the other box raise its click handler, that handler finds only one box
// checked and does nothing, so the two cannot call each other endlessly.
void TFormMain::CheckBox1Click(fw::TComponent*) {
  if (CheckBox1->Checked() && CheckBox2->Checked()) CheckBox2->SetChecked(false);
}

void TFormMain::CheckBox2Click(fw::TComponent*) {
  if (CheckBox2->Checked() && CheckBox1->Checked()) CheckBox1->SetChecked(false);
}

// The one place that changes lastControlSet_ after construction. Bypassing it would leave the
// recorder judging an operation by an outdated set.
void TFormMain::SetOperationControls(TControlSet set, bool operations, bool connection) {
  lastControlSet_ = set;
  Button1->SetEnabled(operations);
  Button2->SetEnabled(operations);
  Cal_Zero_Btn->SetEnabled(operations);
  CalBtn->SetEnabled(operations);
  CheckBtn->SetEnabled(connection);
  CheckBox1->SetEnabled(connection);
  CheckBox2->SetEnabled(connection);
}

// Ends an operation that failed with the port still open: the user can repeat it or run a new
// connection check.
void TFormMain::Enable_Buttons() {
  SetOperationControls(csEnable, true, true);
}
// Ends a successful operation or check. The connection controls stay off, so port speed cannot be
// changed under an open connection.
void TFormMain::Enable_Buttons_etc() {
  SetOperationControls(csEnableEtc, true, false);
}
void TFormMain::Disable_Buttons() {
  SetOperationControls(csDisable, false, false);
}
// Ends a failed connection check: there is no driver left, so only another check makes sense.
void TFormMain::Enable_Buttons_one() {
  SetOperationControls(csEnableOne, false, true);
}
