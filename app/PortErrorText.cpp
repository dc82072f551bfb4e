#include "PortErrorText.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The system's own words, for a cause this tool has no advice for.
std::string SystemWords(int error) {
  const char* name = ::strerrorname_np(error);
  std::string words = name != nullptr ? std::string(name) + ": " : std::string();
  return words + std::strerror(error);
}

// As ls -l shows it: crw-rw----.
std::string ModeText(mode_t mode) {
  std::string text = S_ISCHR(mode) ? "c" : S_ISBLK(mode) ? "b" : S_ISDIR(mode) ? "d" : "-";
  const char letters[] = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) text += (mode & (0400u >> bit)) ? letters[bit] : '-';
  return text;
}

// The device itself is named, not the port-map entry that leads to it: its group and mode
// are what the remedy is about. Joining a group helps only where the group may read and
// write, and never for root's group.
std::string NoPermission(const PortProblem& p) {
  const std::string cause = "使用する権限がありません：";
  if (!p.access) return cause + p.device + "（" + SystemWords(p.error) + "）";
  const auto& a = *p.access;
  const bool groupMayUse = a.groupId != 0 && (a.mode & S_IRGRP) && (a.mode & S_IWGRP);
  if (groupMayUse && !a.inGroup && a.listedInGroup)
    return cause + a.path + "（" + a.group + "グループへの追加は、ログインし直すと有効になります）";
  if (groupMayUse && !a.inGroup) {
    return cause + a.path + "（" + a.group + "グループに入ってください：sudo usermod -aG " +
           a.group + " $USER のあと、ログインし直してください）";
  }
  return cause + a.path + "（所有者 " + a.owner + "、モード " + ModeText(a.mode) +
         " ：管理者にアクセス権を設定してもらってください）";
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
      return NoPermission(p);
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
  PortProblem problem{failure.Stage, Shortened(failure.Device), failure.LinkTarget,
                      failure.Error, failure.Holders,           failure.Access};
  if (problem.access) problem.access->path = Shortened(problem.access->path);
  return problem;
}
