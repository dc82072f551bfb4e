#include "PortErrorText.h"

#include <cerrno>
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

std::string OpenProblem(const PortProblem& p) {
  const std::string& dev = p.device;
  switch (p.error) {
    case ENOENT:
      if (!p.linkTarget.empty()) {
        return dev + " の指す " + p.linkTarget +
               " がありません（装置をつなぐか、この割り当てを直してください）";
      }
      return dev + " がありません（装置の接続とCOM番号を確かめてください）";
    case EACCES:
    case EPERM:
      return dev +
             " を開く権限がありません（dialoutグループに入ってください：sudo usermod -aG dialout "
             "$USER のあと、ログインし直してください）";
    case EBUSY:
    case EWOULDBLOCK:
      return dev + " はほかのプログラムが使っています（そのプログラムを終了してください）";
    case ENXIO:
    case ENODEV:
    case EIO:
      return dev + " に装置がつながっていません（接続とCOM番号を確かめてください）";
    default:
      break;
  }
  if (p.error == 0) return dev + " が開けません";
  return dev + " が開けません（" + SystemWords(p.error) + "）";
}

std::string SettingsProblem(const PortProblem& p) {
  if (p.error == ENOTTY)
    return p.device + " はシリアルポートではありません（COM番号を確かめてください）";
  if (p.error == 0) return p.device + " が通信設定を受け付けません（速度を変えてみてください）";
  return p.device + " が通信設定を受け付けません（" + SystemWords(p.error) + "）";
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
  PortProblem problem{failure.Stage, failure.Device, {}, failure.Error};
  std::error_code ec;
  const std::filesystem::path device(failure.Device);
  if (!failure.Device.empty() && std::filesystem::is_symlink(device, ec)) {
    problem.linkTarget = std::filesystem::read_symlink(device, ec).string();
  }
  return problem;
}
