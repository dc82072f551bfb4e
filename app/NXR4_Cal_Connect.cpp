// Connection check: a fresh driver on the chosen port and speed, then the unit must
// answer "?" with OK, identify itself as NXR4 and tell its detail.
#include <exception>
#include <string_view>

#include "MessageBox.h"
#include "NXR4_Cal_Main.h"
#include "PortErrorText.h"
#include "Protocol.h"
#include "SerialDrv.h"
#include "UnitText.h"

void TFormMain::CommPort_Close() {
  if (CommPort == nullptr) return;
  CommPort->Disconnect();
  delete CommPort;
  CommPort = nullptr;
}

void TFormMain::SetCommPortNum() {
  CommPort->SetPort(static_cast<std::uint8_t>(ComboBox1->ItemIndex() + 1));
}

void TFormMain::SetCommPortBaudRate() {
  if (CheckBox1->Checked()) {
    CommPort->SetBaudRate(br38400);
  } else if (CheckBox2->Checked()) {
    CommPort->SetBaudRate(br57600);
  } else {
    CommPort->SetBaudRate(br115200);
  }
}

void TFormMain::CheckBtnClick(fw::TComponent*) {
  ComboBox1->SetEnabled(true);
  Disable_Buttons();
  CommPort_Close();

  try {
    CommPort = new TSerialDriver(this);  // owned by the window
  } catch (const std::exception&) {
    CommPort = nullptr;
  }
  if (CommPort == nullptr) {
    fw::MessageBox(this, tr("致命的なエラーです:TSerialDriver"), "NXR4 Cal", fw::MB_ICONERROR);
    Enable_Buttons_one();
    return;
  }

  SetCommPortNum();
  SetCommPortBaudRate();
  if (!CommPort->Connect()) {
    // The fixed text first; then the device and the cause, so nobody has to guess.
    Edit3->SetText(tr("COMポートが開けません ... ") + PortProblemText(PortProblemOf(*CommPort)));
    CommPort_Close();
    Enable_Buttons_one();
    return;
  }
  CommPort->FlushBuffers(true, true);

  char reply[nxr4::kLineBuffer];
  char answer[nxr4::kLineBuffer];
  bool confirmed = Order(nxr4::kPresence, answer);
  if (confirmed) {
    reply[0] = '\0';
    confirmed = Query(nxr4::kIdentifier, reply) &&
                std::string_view(reply, nxr4::kUnitIdentifier.size()) == nxr4::kUnitIdentifier;
  }
  if (confirmed) confirmed = Query(nxr4::kDetail, reply);
  if (!confirmed) {
    Edit3->SetText(tr("NXR4 ユニット 接続エラー"));
    CommPort_Close();
    fw::MessageBox(this, tr("NXR4 ユニットが確認できません"), "NXR4 Cal", fw::MB_ICONERROR);
    Enable_Buttons_one();
    return;
  }

  Edit3->SetText(tr("NXR4 ユニット接続確認できました : ") +
                 UnitText(reply, nxr4::kDetail.replyLength));
  ComboBox1->SetEnabled(false);
  Enable_Buttons_etc();
}
