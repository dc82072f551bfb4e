// The status line's words for a port that would not open on Windows. Windows names ports,
// not device nodes: there is no link, no owner or group to speak of, and it never says
// which program holds a port.
#include "PortErrorText.h"

#include <windows.h>

#include "OpenFailureKind.h"
#include "Translate.h"

namespace {

using serialport::OpenFailureKind;

// Each text whole on one line: lupdate and the check for texts outside the translation
// file read them so.
// clang-format off
constexpr const char* kNoSuchPort = QT_TRANSLATE_NOOP("PortErrorText", "装置がありません：%1（ケーブルとデバイスマネージャーのCOM番号を確かめてください）");
constexpr const char* kInUse = QT_TRANSLATE_NOOP("PortErrorText", "%1が使用中です：%2（そのプログラムを終了してください）");
constexpr const char* kAnotherProgram = QT_TRANSLATE_NOOP("PortErrorText", "ほかのプログラム");
constexpr const char* kAccessDenied = QT_TRANSLATE_NOOP("PortErrorText", "アクセスが拒否されました：%1（使用中のプログラムを終了するか、管理者に確かめてください）");
constexpr const char* kGone = QT_TRANSLATE_NOOP("PortErrorText", "装置がつながっていません：%1（アダプターをつなぎ直し、COM番号を確かめてください）");
constexpr const char* kNotSerial = QT_TRANSLATE_NOOP("PortErrorText", "シリアルポートではありません：%1（COM番号を確かめてください）");
constexpr const char* kSettingsRefused = QT_TRANSLATE_NOOP("PortErrorText", "通信設定を受け付けません：%1（%2）");
constexpr const char* kTryAnotherSpeed = QT_TRANSLATE_NOOP("PortErrorText", "速度を変えてみてください");
constexpr const char* kCannotOpen = QT_TRANSLATE_NOOP("PortErrorText", "開けません：%1");
constexpr const char* kCannotOpenBecause = QT_TRANSLATE_NOOP("PortErrorText", "開けません：%1（%2）");
// clang-format on

std::string Tr(const char* source) {
  return fw::Translate("PortErrorText", source);
}

template <typename... Values>
std::string Text(const char* source, const Values&... values) {
  return fw::FormatText(Tr(source), {std::string(values)...});
}

}  // namespace

std::string PortProblemText(const PortProblem& problem) {
  if (problem.net != serialport::NetProblem::None) return NetProblemText(problem);
  const std::string port = serialport::PortNameOf(problem.device);
  switch (serialport::KindOf(problem.stage, problem.error)) {
    case OpenFailureKind::None:
      return {};
    case OpenFailureKind::NoSuchPort:
      return Text(kNoSuchPort, port);
    case OpenFailureKind::Held:
      return Text(kInUse, Tr(kAnotherProgram), port);
    // What a COM port another program holds answers, as a rule; seldom one the user may
    // not open at all.
    case OpenFailureKind::AccessDenied:
      return Text(kAccessDenied, port);
    case OpenFailureKind::Gone:
      return Text(kGone, port);
    case OpenFailureKind::NotSerial:
      return Text(kNotSerial, port);
    case OpenFailureKind::SettingsRefused:
      // A speed or a frame the driver does not do, as a rule.
      if (problem.error == 0 || problem.error == ERROR_INVALID_PARAMETER)
        return Text(kSettingsRefused, port, Tr(kTryAnotherSpeed));
      return Text(kSettingsRefused, port, serialport::ErrorWords(problem.error));
    case OpenFailureKind::Other:
      break;
  }
  if (problem.error == 0) return Text(kCannotOpen, port);
  return Text(kCannotOpenBecause, port, serialport::ErrorWords(problem.error));
}

PortProblem PortProblemOf(const TSerialDriver& driver) {
  const auto& failure = driver.LastOpenFailure();
  PortProblem problem{failure.Stage, failure.Device,  failure.LinkTarget,
                      failure.Error, failure.Holders, failure.Access};
  problem.net = failure.Net;
  problem.netWords = failure.NetWords;
  return problem;
}
