// Settings read and write: decimal point, measuring frequency and full-scale value.
#include <cstdio>
#include <cstring>

#include "NXR4_Cal_Main.h"
#include "SerialDrv.h"
#include "StrToInt.h"
#include "UnitText.h"

namespace {

bool PortOpen() {
  return CommPort != nullptr && CommPort->Connected();
}

// Rate codes run '0' to '9', then 'A' for the eleventh entry.
int RateIndexOf(char code) {
  if (code == 'A') return 10;
  if (code >= '0' && code <= '9') return code - '0';
  return -1;
}

char RateCodeOf(int index) {
  return index == 10 ? 'A' : static_cast<char>('0' + index);
}

}  // namespace

void TFormMain::Button2Click(fw::TComponent*) {
  if (!PortOpen()) {
    Edit3->SetText("COMポートが開いていません ...");
    return;
  }
  Disable_Buttons();

  char command[16];
  char reply[16];
  std::strcpy(command, "DP?");
  if (!SendQuery(command, reply, 2, 100)) {
    Edit3->SetText("小数点位置の読出しエラーです ...");
    Enable_Buttons();
    return;
  }
  if (reply[1] < '0' || reply[1] > '5') {
    Edit3->SetText("小数点位置のエラーです ...");
    Enable_Buttons();
    return;
  }
  ComboBox3->SetItemIndex(reply[1] - '0');

  std::strcpy(command, "F?");
  if (!SendQuery(command, reply, 2, 100)) {
    Edit3->SetText("計測周波数の読出しエラーです ...");
    Enable_Buttons();
    return;
  }
  const int rate = RateIndexOf(reply[1]);
  if (rate < 0) {
    Edit3->SetText("計測周波数のエラーです ...");
    Enable_Buttons();
    return;
  }
  ComboBox4->SetItemIndex(rate);

  std::strcpy(command, "D?");
  if (!SendQuery(command, reply, 6, 100)) {
    Edit3->SetText("FS表示値の読出しエラーです ...");
    Enable_Buttons();
    return;
  }
  Edit2->SetText(UnitText(reply, 6));  // checked only when it is written back
  Edit3->SetText("設定読出し完了 ...");
  Enable_Buttons_etc();
}

void TFormMain::Button1Click(fw::TComponent*) {
  if (!PortOpen()) {
    Edit3->SetText("COMポートが開いていません ...");
    return;
  }
  const int rate = ComboBox4->ItemIndex();
  const int point = ComboBox3->ItemIndex();
  const int fullScale = fw::StrToInt(Edit2->Text());  // not a number: the standard report

  if (rate < 0 || rate > 10) {
    Edit3->SetText("計測周波数の選択エラーです ...");
    return;
  }
  if (point < 0 || point > 5) {
    Edit3->SetText("小数点位置の選択エラーです ...");
    return;
  }
  if (fullScale > 500000) {
    Edit3->SetText("ＦＳ表示値が大きすぎます ...");
    return;
  }
  if (fullScale < 5000) {
    Edit3->SetText("ＦＳ表示値が小さすぎます ...");
    return;
  }
  Disable_Buttons();

  char command[16];
  char expected[16];
  std::strcpy(command, "SON");
  std::strcpy(expected, "OK");
  if (!SendCommand(command, expected, 100)) {
    Edit3->SetText("書込みコマンドエラー(1) ...");
    Enable_Buttons();
    return;
  }
  std::snprintf(command, sizeof command, "CFG%c%c%06d", RateCodeOf(rate),
                static_cast<char>('0' + point), fullScale);
  std::strcpy(expected, "OK");
  if (!SendCommand(command, expected, 2000)) {
    Edit3->SetText("書込みコマンドエラー(2) ...");
    Enable_Buttons();
    return;
  }
  Enable_Buttons_etc();
  Edit3->SetText("設定書き換え完了 ...");
}
