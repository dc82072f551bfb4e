// Zero and load calibration: "SON", then the calibration command with its long wait.
#include <string>

#include "Application.h"
#include "Exception.h"
#include "NXR4_Cal_Main.h"
#include "Protocol.h"
#include "SerialDrv.h"
#include "StrToInt.h"
#include "UnitText.h"

namespace {

// The null test has to come first: CommPort is null until a connection check has created a driver,
// and again after a failed one.
bool PortOpen() {
  return CommPort != nullptr && CommPort->Connected();
}

}  // namespace

void TFormMain::Cal_Zero_BtnClick(fw::TComponent*) {
  if (!PortOpen()) {
    Edit3->SetText(tr("COMポートが開いていません ..."));
    return;
  }
  // Placed after the port check, so that early return leaves the controls as they were. From here
  // on each return must first apply another control set, or the window stays locked.
  Disable_Buttons();

  char answer[nxr4::kLineBuffer];
  if (!Order(nxr4::kWriteEnable, answer)) {
    Edit3->SetText(tr("コマンドエラー(1) ..."));
    Enable_Buttons();
    return;
  }
  Edit3->SetText(tr("ゼロ校正開始 ... "));
  fw::Application->ProcessMessages();  // paint the text before the long wait

  if (Order(nxr4::kZero, answer)) {
    Edit3->SetText(tr("ゼロ校正完了 ..."));
    // Besides setting the buttons, this set marks success: the recorder reads it back through
    // LastControlSet.
    Enable_Buttons_etc();
    return;
  }
  Edit3->SetText(tr("ゼロ校正エラー ... "));
  // After a failed Order the buffer no longer holds the expected "OK" but what the unit sent
  // instead.
  Edit3->SetText(Edit3->Text() + UnitText(answer));
  Enable_Buttons();
}

void TFormMain::CalBtnClick(fw::TComponent*) {
  if (!PortOpen()) {
    Edit3->SetText(tr("COMポートが開いていません ..."));
    return;
  }
  const std::string load = Edit1->Text();
  if (load.size() != nxr4::kLoadLength) {
    Edit3->SetText(tr("荷重校正値は '符号＋６桁' にしてください ..."));
    return;
  }
  Disable_Buttons();

  char reply[nxr4::kLineBuffer];
  // The limit comes from the unit and not from Edit2, which may hold a value that was edited but
  // not written.
  if (!Query(nxr4::kFullScaleQuery, reply)) {
    Edit3->SetText(tr("FS表示値の読出しエラーです ..."));
    Enable_Buttons();
    return;
  }
  int fullScale = 0;
  try {
    fullScale = fw::StrToInt(reply);
  } catch (const fw::EConvertError&) {
    // The unit's reply, not the user's input: report it and leave the window usable.
    Edit3->SetText(tr("FS表示値の読出しエラーです ..."));
    Enable_Buttons();
    return;
  }
  int value = 0;
  try {
    value = fw::StrToInt(load);
  } catch (const fw::EConvertError&) {
    Edit3->SetText(tr("荷重校正値が正しくありません ..."));
    Enable_Buttons();
    return;
  }
  const nxr4::LoadBound bound = nxr4::CheckLoad(value, fullScale);
  if (bound == nxr4::LoadBound::AboveFullScale) {
    Edit3->SetText(tr("校正時の荷重値はＦＳ荷重値を越えない値にしてください ..."));
    Enable_Buttons();
    return;
  }
  if (bound == nxr4::LoadBound::BelowEighth) {
    Edit3->SetText(tr("校正時の荷重値はＦＳ荷重値の1/8より大きい値にしてください ..."));
    Enable_Buttons();
    return;
  }

  char answer[nxr4::kLineBuffer];
  if (!Order(nxr4::kWriteEnable, answer)) {
    Edit3->SetText(tr("コマンドエラー(1) ... "));
    Enable_Buttons();
    return;
  }
  Edit3->SetText(tr("荷重校正開始 ... "));
  fw::Application->ProcessMessages();

  // The text as typed goes into the command line; the parsed number serves only the range check
  // above.
  if (Order(nxr4::kLoad, answer, nxr4::LoadLine(load))) {
    Edit3->SetText(tr("荷重校正完了 ... "));
    Enable_Buttons_etc();
    return;
  }
  Edit3->SetText(tr("荷重校正エラー ... ") + UnitText(answer));
  Enable_Buttons();
}
