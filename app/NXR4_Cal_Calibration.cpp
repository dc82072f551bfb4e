// Zero and load calibration: "SON", then the calibration command with its long wait.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Application.h"
#include "Exception.h"
#include "NXR4_Cal_Main.h"
#include "SerialDrv.h"
#include "StrToInt.h"
#include "UnitText.h"

namespace {

bool PortOpen() {
  return CommPort != nullptr && CommPort->Connected();
}

}  // namespace

void TFormMain::Cal_Zero_BtnClick(fw::TComponent*) {
  if (!PortOpen()) {
    Edit3->SetText("COMポートが開いていません ...");
    return;
  }
  Disable_Buttons();

  char command[16];
  char expected[16];
  std::strcpy(command, "SON");
  std::strcpy(expected, "OK");
  if (!SendCommand(command, expected, 100)) {
    Edit3->SetText("コマンドエラー(1) ...");
    Enable_Buttons();
    return;
  }
  Edit3->SetText("ゼロ校正開始 ... ");
  fw::Application->ProcessMessages();  // paint the text before the long wait

  std::strcpy(command, "CZ");
  std::strcpy(expected, "OK");
  if (SendCommand(command, expected, 6000)) {
    Edit3->SetText("ゼロ校正完了 ...");
    Enable_Buttons_etc();
    return;
  }
  Edit3->SetText("ゼロ校正エラー ... ");
  Edit3->SetText(Edit3->Text() + UnitText(expected));
  Enable_Buttons();
}

void TFormMain::CalBtnClick(fw::TComponent*) {
  if (!PortOpen()) {
    Edit3->SetText("COMポートが開いていません ...");
    return;
  }
  const std::string load = Edit1->Text();
  if (load.size() != 7) {
    Edit3->SetText("荷重校正値は '符号＋６桁' にしてください ...");
    return;
  }
  Disable_Buttons();

  char command[16];
  char reply[16];
  std::strcpy(command, "D?");
  if (!SendQuery(command, reply, 6, 100)) {
    Edit3->SetText("FS表示値の読出しエラーです ...");
    Enable_Buttons();
    return;
  }
  int fullScale = 0;
  try {
    fullScale = fw::StrToInt(reply);
  } catch (const fw::EConvertError&) {
    // The unit's reply, not the user's input: report it and leave the window usable.
    Edit3->SetText("FS表示値の読出しエラーです ...");
    Enable_Buttons();
    return;
  }
  int value = 0;
  try {
    value = fw::StrToInt(load);
  } catch (const fw::EConvertError&) {
    Edit3->SetText("荷重校正値が正しくありません ...");
    Enable_Buttons();
    return;
  }
  // |L| as a 64-bit number: -2147483648 has no 32-bit magnitude.
  const long long magnitude = std::llabs(static_cast<long long>(value));
  if (magnitude > fullScale) {
    Edit3->SetText("校正時の荷重値はＦＳ荷重値を越えない値にしてください ...");
    Enable_Buttons();
    return;
  }
  if (magnitude < fullScale / 8) {
    Edit3->SetText("校正時の荷重値はＦＳ荷重値の1/8より大きい値にしてください ...");
    Enable_Buttons();
    return;
  }

  char expected[16];
  std::strcpy(command, "SON");
  std::strcpy(expected, "OK");
  if (!SendCommand(command, expected, 100)) {
    Edit3->SetText("コマンドエラー(1) ... ");
    Enable_Buttons();
    return;
  }
  Edit3->SetText("荷重校正開始 ... ");
  fw::Application->ProcessMessages();

  std::snprintf(command, sizeof command, "CL%s", load.c_str());
  std::strcpy(expected, "OK");
  if (SendCommand(command, expected, 6000)) {
    Edit3->SetText("荷重校正完了 ... ");
    Enable_Buttons_etc();
    return;
  }
  Edit3->SetText("荷重校正エラー ... " + UnitText(expected));
  Enable_Buttons();
}
