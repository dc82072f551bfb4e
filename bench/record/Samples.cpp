/*
 * Builds a history record from the number i alone, so the same i gives the same record in every
 * run: remainders of i pick the varying fields, and a switch on the operation adds the commands,
 * message and values that go with it.
 */
#include "Samples.h"

namespace benchrecord {

record::Record Sample(int i) {
  record::Record r;
  // One minute apart; the LL keeps the product in 64 bits, since 100000 * 60000 is past a 32-bit
  // int.
  r.time = record::TimePoint{std::chrono::milliseconds{1746091800000LL + i * 60000LL}};
  r.program = i % 7 == 0 ? "nxr4ctl" : "nxr4cal";
  r.version = "0.1.0";
  r.user = "tanaka";
  r.host = "calibration-bench-3";
  r.operation = static_cast<record::Operation>(i % 5);
  r.ok = i % 11 != 0;
  r.port = "COM5";
  r.device = "/dev/ttyUSB0";
  r.byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3PQ-if00-port0";
  r.speed = 115200;
  r.identifier = "NXR4";
  // Set before the switch, because the Check case reads it back into its message.
  r.detail = i % 3 == 0 ? "S100" : "T210";
  r.durationMs = 100 + i % 900;
  switch (r.operation) {
    case record::Operation::Check:
      r.commands = {"?", "U?", "V?"};
      r.message = "NXR4 ユニット接続確認できました : " + *r.detail;
      break;
    case record::Operation::Read:
      r.commands = {"DP?", "F?", "D?"};
      r.message = "設定読出し完了 ...";
      r.settings = record::Settings{3, "960", "123456"};
      break;
    case record::Operation::Write:
      r.commands = {"SON", "CFGA3050000"};
      r.message = "設定書き換え完了 ...";
      r.settings = record::Settings{3, "960", "050000"};
      r.before = record::Settings{3, "960", "123456"};
      break;
    case record::Operation::Zero:
      r.commands = {"SON", "CZ"};
      r.message = "ゼロ校正完了 ...";
      break;
    case record::Operation::Load:
      r.commands = {"D?", "SON", "CL+050000"};
      r.message = "荷重校正完了 ... ";
      r.load = "+050000";
      r.fullScale = "050000";
      break;
  }
  if (!r.ok) r.reply = "NG\\x0D";
  return r;
}

}  // namespace benchrecord
