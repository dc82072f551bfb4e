#pragma once

#include "ExtCtrls.h"
#include "Form.h"
#include "StdCtrls.h"

// The one window of the tool: status line, display settings, the two calibrations, and
// the connection controls with the exit button.
class TFormMain : public fw::TForm {
 public:
  explicit TFormMain(fw::TComponent* AOwner);

  fw::TButton* QuitBtn;
  fw::TButton* CheckBtn;
  fw::TComboBox* ComboBox1;
  fw::TPanel* Panel1;
  fw::TLabel* Label7;
  fw::TEdit* Edit2;
  fw::TLabel* Label8;
  fw::TComboBox* ComboBox3;
  fw::TLabel* Label9;
  fw::TComboBox* ComboBox4;
  fw::TButton* Button1;
  fw::TButton* Button2;
  fw::TPanel* Panel2;
  fw::TButton* Cal_Zero_Btn;
  fw::TPanel* Panel3;
  fw::TLabel* Label1;
  fw::TEdit* Edit1;
  fw::TButton* CalBtn;
  fw::TEdit* Edit3;
  fw::TCheckBox* CheckBox1;
  fw::TCheckBox* CheckBox2;

  void FormCreate(fw::TComponent* Sender);
  void FormDestroy(fw::TComponent* Sender);
  void QuitBtnClick(fw::TComponent* Sender);
  void CheckBox1Click(fw::TComponent* Sender);
  void CheckBox2Click(fw::TComponent* Sender);

  // Control-state sets: each writes the enabled flags of the four operation buttons,
  // CheckBtn and the two speed boxes, and nothing else.
  void Enable_Buttons();
  void Enable_Buttons_etc();
  void Disable_Buttons();
  void Enable_Buttons_one();

 private:
  void SetOperationControls(bool operations, bool connection);
};

extern TFormMain* FormMain;
