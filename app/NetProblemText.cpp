// A port on a device server that would not open, in the status line's words: the same on
// every system, the URL first as the path is for a local port.
#include "PortErrorText.h"
#include "Translate.h"

namespace {

// Each text whole on one line: lupdate and the check for texts outside the translation
// file read them so.
// clang-format off
constexpr const char* kNetBadName = QT_TRANSLATE_NOOP("PortErrorText", "ネットワークポートの書き方が違います：%1（rfc2217://ホスト:ポート）");
constexpr const char* kNetUnknownHost = QT_TRANSLATE_NOOP("PortErrorText", "ホストが見つかりません：%1（%2）");
constexpr const char* kNetRefused = QT_TRANSLATE_NOOP("PortErrorText", "接続を拒否されました：%1（サーバーとポート番号を確かめてください）");
constexpr const char* kNetUnreachable = QT_TRANSLATE_NOOP("PortErrorText", "サーバーに届きません：%1（%2）");
constexpr const char* kNetNoNegotiation = QT_TRANSLATE_NOOP("PortErrorText", "RFC 2217の応答がありません：%1（生のTCPならtcp://）");
constexpr const char* kNetNoComPort = QT_TRANSLATE_NOOP("PortErrorText", "RFC 2217のポートではありません：%1");
constexpr const char* kNetInUse = QT_TRANSLATE_NOOP("PortErrorText", "ほかのクライアントが使用中です：%1");
constexpr const char* kNetClosed = QT_TRANSLATE_NOOP("PortErrorText", "サーバーが接続を切りました：%1");
constexpr const char* kNetMalformed = QT_TRANSLATE_NOOP("PortErrorText", "サーバーが不正なTelnetシーケンスを送りました：%1");
constexpr const char* kNetFailed = QT_TRANSLATE_NOOP("PortErrorText", "接続できません：%1（%2）");
// clang-format on

std::string Text(const char* source, std::initializer_list<std::string> values) {
  return fw::FormatText(fw::Translate("PortErrorText", source), values);
}

}  // namespace

std::string NetProblemText(const PortProblem& p) {
  using serialport::NetProblem;
  const std::string& url = p.device;
  switch (p.net) {
    case NetProblem::None:
      break;
    case NetProblem::BadName:
      return Text(kNetBadName, {url});
    case NetProblem::UnknownHost:
      return Text(kNetUnknownHost, {url, p.netWords});
    case NetProblem::Refused:
      return Text(kNetRefused, {url});
    case NetProblem::Unreachable:
      return Text(kNetUnreachable, {url, p.netWords});
    case NetProblem::NoNegotiation:
      return Text(kNetNoNegotiation, {url});
    case NetProblem::NoComPort:
      return Text(kNetNoComPort, {url});
    case NetProblem::InUse:
      return Text(kNetInUse, {url});
    case NetProblem::Closed:
      return Text(kNetClosed, {url});
    case NetProblem::Malformed:
      return Text(kNetMalformed, {url});
    case NetProblem::Failed:
      return Text(kNetFailed, {url, p.netWords});
  }
  return {};
}
