#pragma once

#include <cstdint>
#include <string_view>

#include "ExtCtrls.h"
#include "Form.h"
#include "StdCtrls.h"
#include "Translate.h"

class TSerialDriver;
namespace nxr4 {
struct Command;
}

// The one window of the tool: status line, display settings, the two calibrations, and
// the connection controls with the exit button.
// Its texts are translated with the Japanese text as the source.
class TFormMain : public fw::TForm {
  FW_DECLARE_TR_FUNCTIONS(TFormMain)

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
  // The set applied last: an operation has succeeded when it ends with Enable_Buttons_etc.
  enum TControlSet : std::uint8_t { csNone, csEnable, csEnableEtc, csDisable, csEnableOne };
  TControlSet LastControlSet() const noexcept { return lastControlSet_; }

  // Exchanges with the unit. The command buffer needs room for CR and NUL behind the text.
  // SendQuery: the reply buffer needs length + 1 bytes and holds the reply text on success.
  // SendCommand: on failure the expected-reply buffer holds what the unit sent instead.
  bool SendQuery(char* command, char* reply, int length, std::uint32_t timeoutMs);
  bool SendCommand(char* command, char* expected, std::uint32_t timeoutMs);

  void CheckBtnClick(fw::TComponent* Sender);
  void CommPort_Close();
  void SetCommPortNum();
  void SetCommPortBaudRate();
  void Button2Click(fw::TComponent* Sender);
  void Button1Click(fw::TComponent* Sender);
  void Cal_Zero_BtnClick(fw::TComponent* Sender);
  void CalBtnClick(fw::TComponent* Sender);

 private:
  void SetOperationControls(TControlSet set, bool operations, bool connection);
  // A command of the unit's table through SendQuery (its reply length and limit) or
  // SendCommand (expecting "OK"; line, when given, is the whole line built from it).
  // Both buffers hold nxr4::kLineBuffer bytes.
  bool Query(const nxr4::Command& command, char* reply);
  bool Order(const nxr4::Command& command, char* answer, std::string_view line = {});

  TControlSet lastControlSet_ = csNone;
};

extern TFormMain* FormMain;
// The driver of the last connection check; null before the first and after a failed one.
extern TSerialDriver* CommPort;
