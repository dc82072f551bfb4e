/*
 * Keeps one copy running per runtime folder and lets a later start call the first one forward. An
 * flock on a file decides who is first; a local socket beside it carries the request. The later
 * copy connects, sends one line and waits for the running copy to hang up. The lock must be
 * claimed before an InstanceBeacon is made, because the beacon removes whatever socket it finds at
 * its path.
 */
#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdlib>

#include "WaitHook.h"

namespace app {

namespace {

// Bounds each wait separately: connecting, writing and the hang-up, so about three seconds at
// worst.
constexpr int kAnswerWaitMs = 1000;
const QByteArray kComeForward = "show\n";

QString SocketPath(const std::string& folder, const std::string& title) {
  return QString::fromStdString(folder + "/" + title + ".sock");
}

// The kernel supplies the peer's user id, so the client cannot choose it. A failed query counts as
// a stranger.
bool PeerIsUs(const QLocalSocket& socket) {
  ucred cred{};
  socklen_t size = sizeof cred;
  const auto fd = static_cast<int>(socket.socketDescriptor());
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  return cred.uid == getuid();
}

}  // namespace

std::string RuntimeFolder(const char* xdgRuntimeDir, const std::string& tmpDir) {
  if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] == '/') return xdgRuntimeDir;
  const uid_t uid = getuid();
  const std::string folder = tmpDir + "/nxr4cal-" + std::to_string(uid);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Someone else may have made it first: use it only if it is plainly ours and private.
  struct stat info {};
  // lstat does not follow a symbolic link, so a link planted under this name fails the folder
  // test. Any group or other bit refuses the folder: 0750 & 077 is 050.
  if (lstat(folder.c_str(), &info) != 0) return {};
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) return {};
  return folder;
}

std::string RuntimeFolder() {
  return RuntimeFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp");
}

InstanceLock::InstanceLock(const std::string& folder, const std::string& name) {
  if (folder.empty()) return;
  const std::string path = folder + "/" + name;
  // O_CLOEXEC keeps the descriptor out of programs started from here, which could otherwise hold
  // the lock after this process ends.
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Claimed;
    return;
  }
  // errno must be read before close, which may overwrite it.
  state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
  close(fd_);
  fd_ = -1;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

InstanceBeacon::InstanceBeacon(const std::string& folder, const std::string& title,
                               std::function<void()> onComeForward)
    : server_(std::make_unique<QLocalServer>()), onComeForward_(std::move(onComeForward)) {
  const QString path = SocketPath(folder, title);
  // Only the lock holder gets here, so a socket already there was left by a dead copy.
  QLocalServer::removeServer(path);
  // Takes effect when listening starts, so it has to come before listen().
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] { Accept(); });
  server_->listen(path);
  later_.setSingleShot(true);
  later_.setInterval(0);
  QObject::connect(&later_, &QTimer::timeout, this, [this] { ComeForward(); });
}

InstanceBeacon::~InstanceBeacon() {
  server_->close();
}

bool InstanceBeacon::Listening() const {
  return server_->isListening();
}

void InstanceBeacon::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsUs(*socket)) {
      socket->abort();
      continue;
    }
    QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // The line may arrive in pieces; until its newline is there, wait for the next readyRead.
      if (!socket->canReadLine()) return;
      if (socket->readLine() == kComeForward) ComeForward();
      // This hang-up ends the wait in RunningCopy::ComeForward. If the request was put off, it
      // comes before the window is shown.
      socket->disconnectFromServer();
    });
  }
}

void InstanceBeacon::ComeForward() {
  if (fw::WaitHookRunning()) {
    // The timeout calls this method again, which checks the hook afresh. Restarting a pending
    // timer merges several requests into one.
    later_.start();
    return;
  }
  if (onComeForward_) onComeForward_();
}

RunningCopy::RunningCopy(const std::string& folder, const std::string& title)
    : socket_(std::make_unique<QLocalSocket>()) {
  // The socket stays unconnected, so Found() is false and ComeForward() does nothing.
  if (folder.empty()) return;
  socket_->connectToServer(SocketPath(folder, title));
  socket_->waitForConnected(kAnswerWaitMs);
}

RunningCopy::~RunningCopy() {
  socket_->abort();
}

bool RunningCopy::Found() const {
  return socket_->state() == QLocalSocket::ConnectedState;
}

void RunningCopy::ComeForward() {
  if (!Found()) return;
  socket_->write(kComeForward);
  socket_->waitForBytesWritten(kAnswerWaitMs);
  // The running copy hangs up once it has acted.
  socket_->waitForDisconnected(kAnswerWaitMs);
}

}  // namespace app
