#include "PortErrorText.h"

#include <sys/stat.h>

#include <QCoreApplication>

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

// %1, %2, ... are filled in at once, so a path that holds "%2" stays as it is.
template <typename... Args>
std::string Text(const QString& text, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return text.toStdString();
  } else {
    return text.arg(QString::fromStdString(args)...).toStdString();
  }
}

// The status line's texts, in the user's language.
class PortErrorText {
  Q_DECLARE_TR_FUNCTIONS(PortErrorText)

 public:
  static std::string NoPermission(const PortProblem& p);
  static std::string OpenProblem(const PortProblem& p);
  static std::string SettingsProblem(const PortProblem& p);
  static std::string NotSerial(const PortProblem& p);
};

std::string PortErrorText::NotSerial(const PortProblem& p) {
  return Text(tr("シリアルポートではありません：%1（COM番号を確かめてください）"), p.device);
}

// The device itself is named, not the port-map entry that leads to it: its group and mode
// are what the remedy is about. Joining a group helps only where the group may read and
// write, and never for root's group.
std::string PortErrorText::NoPermission(const PortProblem& p) {
  const QString cause = tr("使用する権限がありません：%1（%2）");
  if (!p.access) return Text(cause, p.device, SystemWords(p.error));
  const auto& a = *p.access;
  const bool groupMayUse = a.groupId != 0 && (a.mode & S_IRGRP) && (a.mode & S_IWGRP);
  std::string remedy;
  if (groupMayUse && !a.inGroup && a.listedInGroup) {
    remedy = Text(tr("%1グループへの追加は、ログインし直すと有効になります"), a.group);
  } else if (groupMayUse && !a.inGroup) {
    remedy = Text(tr("%1グループに入ってください：%2 のあと、ログインし直してください"), a.group,
                  "sudo usermod -aG " + a.group + " $USER");
  } else {
    remedy = Text(tr("所有者 %1、モード %2 ：管理者にアクセス権を設定してもらってください"),
                  a.owner, ModeText(a.mode));
  }
  return Text(cause, a.path, remedy);
}

// The cause comes first: the status line is narrow, and the path can be long.
std::string PortErrorText::OpenProblem(const PortProblem& p) {
  const std::string& dev = p.device;
  switch (p.error) {
    case ENOENT:
      if (!p.linkTarget.empty()) {
        return Text(tr("割り当て先の装置がありません：%1 → %2（%3）"), dev, p.linkTarget,
                    Text(tr("装置をつなぐか、割り当てを直してください")));
      }
      return Text(tr("装置がありません：%1（装置の接続とCOM番号を確かめてください）"), dev);
    case EACCES:
    case EPERM:
      return NoPermission(p);
    case EBUSY:
    case EWOULDBLOCK: {
      // A program we can name is what the user acts on: it goes before the path.
      std::string who = Text(tr("ほかのプログラム"));
      if (!p.holders.empty()) {
        const auto& first = p.holders.front();
        const std::string pid = std::to_string(first.pid);
        who = p.holders.size() > 1 ? Text(tr("%1（PID %2）など"), first.name, pid)
                                   : Text(tr("%1（PID %2）"), first.name, pid);
      }
      return Text(tr("%1が使用中です：%2（そのプログラムを終了してください）"), who, dev);
    }
    case ENXIO:
    case ENODEV:
    case EIO:
      return Text(tr("装置がつながっていません：%1（接続とCOM番号を確かめてください）"), dev);
    case ENOTTY:  // a file, /dev/null, a pipe
    case EISDIR:
      return NotSerial(p);
    default:
      break;
  }
  if (p.error == 0) return Text(tr("開けません：%1"), dev);
  return Text(tr("開けません：%1（%2）"), dev, SystemWords(p.error));
}

std::string PortErrorText::SettingsProblem(const PortProblem& p) {
  if (p.error == ENOTTY) return NotSerial(p);
  const QString refused = tr("通信設定を受け付けません：%1（%2）");
  if (p.error == 0) {
    return Text(refused, p.device, Text(tr("速度を変えてみてください")));
  }
  return Text(refused, p.device, SystemWords(p.error));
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
  if (problem.net != serialport::NetProblem::None) return NetProblemText(problem);
  switch (problem.stage) {
    case TSerialDriver::TOpenFailure::osOpen:
      return PortErrorText::OpenProblem(problem);
    case TSerialDriver::TOpenFailure::osSettings:
      return PortErrorText::SettingsProblem(problem);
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
  problem.net = failure.Net;
  problem.netWords = failure.NetWords;
  return problem;
}
