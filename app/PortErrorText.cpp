#include "PortErrorText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The system's own words, for a cause this tool has no advice for.
std::string SystemWords(int error) {
  const char* name = ::strerrorname_np(error);
  std::string words = name != nullptr ? std::string(name) + ": " : std::string();
  return words + std::strerror(error);
}

// The cause comes first: the status line is narrow, and the path can be long.
std::string OpenProblem(const PortProblem& p) {
  const std::string& dev = p.device;
  switch (p.error) {
    case ENOENT:
      if (!p.linkTarget.empty()) {
        return "割り当て先の装置がありません：" + dev + " → " + p.linkTarget +
               "（装置をつなぐか、割り当てを直してください）";
      }
      return "装置がありません：" + dev + "（装置の接続とCOM番号を確かめてください）";
    case EACCES:
    case EPERM:
      return "使用する権限がありません：" + dev +
             "（dialoutグループに入ってください：sudo usermod -aG dialout $USER "
             "のあと、ログインし直してください）";
    case EBUSY:
    case EWOULDBLOCK: {
      // A program we can name is what the user acts on: it goes before the path.
      std::string who = "ほかのプログラム";
      if (!p.holders.empty()) {
        who = p.holders.front().name + "（PID " + std::to_string(p.holders.front().pid) + "）" +
              (p.holders.size() > 1 ? "など" : "");
      }
      return who + "が使用中です：" + dev + "（そのプログラムを終了してください）";
    }
    case ENXIO:
    case ENODEV:
    case EIO:
      return "装置がつながっていません：" + dev + "（接続とCOM番号を確かめてください）";
    default:
      break;
  }
  if (p.error == 0) return "開けません：" + dev;
  return "開けません：" + dev + "（" + SystemWords(p.error) + "）";
}

std::string SettingsProblem(const PortProblem& p) {
  if (p.error == ENOTTY) {
    return "シリアルポートではありません：" + p.device + "（COM番号を確かめてください）";
  }
  if (p.error == 0) {
    return "通信設定を受け付けません：" + p.device + "（速度を変えてみてください）";
  }
  return "通信設定を受け付けません：" + p.device + "（" + SystemWords(p.error) + "）";
}

// ~/ for the user's home, which the port map lives under.
std::string Shortened(const std::string& path) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/' || std::strcmp(home, "/") == 0) return path;
  std::string prefix = home;
  if (prefix.back() != '/') prefix += '/';
  if (path.compare(0, prefix.size(), prefix) != 0) return path;
  return "~/" + path.substr(prefix.size());
}

}  // namespace

std::string PortProblemText(const PortProblem& problem) {
  switch (problem.stage) {
    case TSerialDriver::TOpenFailure::osOpen:
      return OpenProblem(problem);
    case TSerialDriver::TOpenFailure::osSettings:
      return SettingsProblem(problem);
    case TSerialDriver::TOpenFailure::osNone:
      break;
  }
  return {};
}

PortProblem PortProblemOf(const TSerialDriver& driver) {
  const auto& failure = driver.LastOpenFailure();
  PortProblem problem{failure.Stage, Shortened(failure.Device), {}, failure.Error, failure.Holders};
  std::error_code ec;
  const std::filesystem::path device(failure.Device);
  if (!failure.Device.empty() && std::filesystem::is_symlink(device, ec)) {
    problem.linkTarget = std::filesystem::read_symlink(device, ec).string();
  }
  return problem;
}
