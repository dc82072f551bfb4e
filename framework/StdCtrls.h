#pragma once

#include <string>
#include <vector>

#include "Control.h"

namespace fw {

// Push button. Not a tab stop: it takes the focus only when clicked.
class TButton : public TControl {
 public:
  explicit TButton(TComponent* AOwner);

  std::string Caption() const;
  void SetCaption(const std::string& text);

  // Runs OnClick directly; unlike a user's click, what it throws reaches the caller.
  void Click();

  TNotifyEvent OnClick;
};

// Single-line text box, editable, without a length limit.
class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* AOwner);

  std::string Text() const;
  void SetText(const std::string& text);
};

// Drop-down list the user can only choose from.
class TComboBox : public TControl {
 public:
  explicit TComboBox(TComponent* AOwner);

  void SetItems(const std::vector<std::string>& items);
  int ItemCount() const;
  std::string Item(int index) const;

  // Chosen position counted from 0, or -1 when nothing is chosen.
  int ItemIndex() const;
  void SetItemIndex(int index);
  std::string Text() const;
};

// Two-state check box. OnClick follows every change of the state, by the user or by the
// program, and comes after the change.
class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* AOwner);

  std::string Caption() const;
  void SetCaption(const std::string& text);

  bool Checked() const;
  void SetChecked(bool value);

  TNotifyEvent OnClick;
};

// Static text, sized to its text.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);

  std::string Caption() const;
  void SetCaption(const std::string& text);
  void SetPosition(int left, int top);

  // The control the label names: screen readers get the label as its buddy and its
  // caption as the control's name, now and after every caption change.
  TControl* FocusControl() const noexcept { return focusControl_; }
  void SetFocusControl(TControl* control);

 private:
  TControl* focusControl_ = nullptr;
};

}  // namespace fw
