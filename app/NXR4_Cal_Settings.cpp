// Settings read and write: decimal point, measuring frequency and full-scale value.
#include "NXR4_Cal_Main.h"
#include "Protocol.h"
#include "SerialDrv.h"
#include "StrToInt.h"
#include "UnitText.h"

namespace {

bool PortOpen() {
  return CommPort != nullptr && CommPort->Connected();
}

}  // namespace

// Asks the unit for three values in turn and shows each one as soon as it is decoded. When a later
// query fails, the controls already updated keep the unit's values and the rest keep their old
// ones.
void TFormMain::Button2Click(fw::TComponent*) {
  if (!PortOpen()) {
    Edit3->SetText(tr("COMポートが開いていません ..."));
    return;
  }
  Disable_Buttons();

  char reply[nxr4::kLineBuffer];
  if (!Query(nxr4::kDecimalPointQuery, reply)) {
    Edit3->SetText(tr("小数点位置の読出しエラーです ..."));
    Enable_Buttons();
    return;
  }
  // The code is the second character of the reply. A character outside the table gives a negative
  // index, which must not reach SetItemIndex as a selection.
  const int point = nxr4::DecimalPointIndexOf(reply[1]);
  if (point < 0) {
    Edit3->SetText(tr("小数点位置のエラーです ..."));
    Enable_Buttons();
    return;
  }
  ComboBox3->SetItemIndex(point);

  if (!Query(nxr4::kRateQuery, reply)) {
    Edit3->SetText(tr("計測周波数の読出しエラーです ..."));
    Enable_Buttons();
    return;
  }
  const int rate = nxr4::RateIndexOf(reply[1]);
  if (rate < 0) {
    Edit3->SetText(tr("計測周波数のエラーです ..."));
    Enable_Buttons();
    return;
  }
  ComboBox4->SetItemIndex(rate);

  if (!Query(nxr4::kFullScaleQuery, reply)) {
    Edit3->SetText(tr("FS表示値の読出しエラーです ..."));
    Enable_Buttons();
    return;
  }
  Edit2->SetText(
      UnitText(reply, nxr4::kFullScaleQuery.replyLength));  // checked only when it is written back
  Edit3->SetText(tr("設定読出し完了 ..."));
  Enable_Buttons_etc();
}

void TFormMain::Button1Click(fw::TComponent*) {
  if (!PortOpen()) {
    Edit3->SetText(tr("COMポートが開いていません ..."));
    return;
  }
  const int rate = ComboBox4->ItemIndex();
  const int point = ComboBox3->ItemIndex();
  // Converted before Disable_Buttons and before anything is sent, so an exception leaves the
  // controls as they were. It passes through app::Recorded, which closes the operation and
  // rethrows.
  const int fullScale = fw::StrToInt(Edit2->Text());  // not a number: the standard report

  // The index is negative when nothing is selected.
  if (rate < 0 || rate >= static_cast<int>(nxr4::kRateEntries.size())) {
    Edit3->SetText(tr("計測周波数の選択エラーです ..."));
    return;
  }
  if (point < 0 || point >= static_cast<int>(nxr4::kDecimalPointEntries.size())) {
    Edit3->SetText(tr("小数点位置の選択エラーです ..."));
    return;
  }
  // Both limits are themselves allowed: only a value above the maximum or below the minimum is
  // refused.
  if (fullScale > nxr4::kFullScaleMax) {
    Edit3->SetText(tr("ＦＳ表示値が大きすぎます ..."));
    return;
  }
  if (fullScale < nxr4::kFullScaleMin) {
    Edit3->SetText(tr("ＦＳ表示値が小さすぎます ..."));
    return;
  }
  Disable_Buttons();

  char answer[nxr4::kLineBuffer];
  // Write enable has to be accepted before the configuration goes out. The numbers (1) and (2) in
  // the messages tell which of the two steps failed.
  if (!Order(nxr4::kWriteEnable, answer)) {
    Edit3->SetText(tr("書込みコマンドエラー(1) ..."));
    Enable_Buttons();
    return;
  }
  // All three settings travel in one command line, so there is no separate order for each of them.
  if (!Order(nxr4::kConfigure, answer, nxr4::ConfigureLine(rate, point, fullScale))) {
    Edit3->SetText(tr("書込みコマンドエラー(2) ..."));
    Enable_Buttons();
    return;
  }
  Enable_Buttons_etc();
  Edit3->SetText(tr("設定書き換え完了 ..."));
}
