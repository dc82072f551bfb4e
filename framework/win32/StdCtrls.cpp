#include "StdCtrls.h"

#include "Native.h"

#include <commctrl.h>

namespace fw {

namespace {

using Kind = TNativeControl::Kind;

std::unique_ptr<TNativeControl> New(Kind kind, const wchar_t* className, DWORD style,
                                    DWORD exStyle = 0) {
  return std::make_unique<TNativeControl>(kind, className, style | WS_VISIBLE, exStyle);
}

void PutText(const TControl* control, const std::string& text) {
  ::SetWindowTextW(HandleOf(control), win32::Wide(text).c_str());
}
std::string Text(const TControl* control) {
  return win32::WindowText(HandleOf(control));
}
LRESULT Send(const TControl* control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageW(HandleOf(control), message, wParam, lParam);
}

}  // namespace

// Not a tab stop: the Tab key passes the buttons by.
TButton::TButton(TComponent* AOwner)
    : TControl(AOwner, New(Kind::Button, WC_BUTTONW, BS_PUSHBUTTON)) {
  Native().onCommand = [this](WORD code) {
    if (code == BN_CLICKED) Dispatch(OnClick);
  };
}

std::string TButton::Caption() const {
  return Text(this);
}
void TButton::SetCaption(const std::string& text) {
  PutText(this, text);
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

TEdit::TEdit(TComponent* AOwner)
    : TControl(AOwner,
               New(Kind::Edit, WC_EDITW, ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE)) {
  // 0: as much as the control can hold.
  Native().onMade = [](HWND window) { ::SendMessageW(window, EM_SETLIMITTEXT, 0, 0); };
}

std::string TEdit::Text() const {
  return fw::Text(this);
}
void TEdit::SetText(const std::string& text) {
  PutText(this, text);
  // Shown from its start, however long.
  Send(this, EM_SETSEL, 0, 0);
  Send(this, EM_SCROLLCARET);
}

TComboBox::TComboBox(TComponent* AOwner)
    : TControl(AOwner,
               New(Kind::ComboBox, WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)) {}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  Send(this, CB_RESETCONTENT);
  for (const std::string& item : items) {
    const std::wstring wide = win32::Wide(item);
    Send(this, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  Send(this, CB_SETCURSEL, static_cast<WPARAM>(-1));
}

int TComboBox::ItemCount() const {
  const LRESULT count = Send(this, CB_GETCOUNT);
  return count == CB_ERR ? 0 : static_cast<int>(count);
}

std::string TComboBox::Item(int index) const {
  const LRESULT length = Send(this, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got =
      Send(this, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == CB_ERR ? 0 : static_cast<std::size_t>(got));
  return win32::Narrow(text);
}

int TComboBox::ItemIndex() const {
  const LRESULT index = Send(this, CB_GETCURSEL);
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void TComboBox::SetItemIndex(int index) {
  const bool valid = index >= 0 && index < ItemCount();
  Send(this, CB_SETCURSEL, static_cast<WPARAM>(valid ? index : -1));
}

std::string TComboBox::Text() const {
  const int index = ItemIndex();
  return index < 0 ? std::string() : Item(index);
}

TCheckBox::TCheckBox(TComponent* AOwner)
    : TControl(AOwner, New(Kind::CheckBox, WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP)) {
  // The box has toggled itself by the time it tells.
  Native().onCommand = [this](WORD code) {
    if (code == BN_CLICKED) Dispatch(OnClick);
  };
}

std::string TCheckBox::Caption() const {
  return Text(this);
}
void TCheckBox::SetCaption(const std::string& text) {
  PutText(this, text);
}

bool TCheckBox::Checked() const {
  return Send(this, BM_GETCHECK) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool value) {
  if (Checked() == value) return;
  Send(this, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED);
  if (OnClick) OnClick(this);
}

TLabel::TLabel(TComponent* AOwner)
    : TControl(AOwner, New(Kind::Label, WC_STATICW, SS_LEFT | SS_NOPREFIX)) {}

std::string TLabel::Caption() const {
  return Text(this);
}

void TLabel::SetCaption(const std::string& text) {
  PutText(this, text);
  Native().ApplyBounds();  // sized to the new text
  if (focusControl_ != nullptr) focusControl_->SetAccessibleName(text);
}

void TLabel::SetFocusControl(TControl* control) {
  focusControl_ = control;
  if (control != nullptr) control->SetAccessibleName(Caption());
}

void TLabel::SetPosition(int left, int top) {
  TNativeControl& native = Native();
  native.left = left;
  native.top = top;
  native.placed = true;
  native.ApplyBounds();
}

}  // namespace fw
