#include "Background.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "UniqueFd.h"

namespace central {

bool StartSync(const std::filesystem::path& nxr4ctl) {
  // Everything the child needs is made before fork: after it, in a program with threads
  // (the window's), only calls that are safe there.
  const std::string program = nxr4ctl.string();
  char sync[] = "sync";
  char* argv[] = {const_cast<char*>(program.c_str()), sync, nullptr};
  const pid_t first = ::fork();
  if (first < 0) return false;
  if (first == 0) {
    // A session of its own, and a second fork so that init reaps it: the writer never
    // waits for it, and no zombie is left behind.
    ::setsid();
    const pid_t second = ::fork();
    if (second != 0) ::_exit(second < 0 ? 1 : 0);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::close_range(3, ~0U, 0);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<std::filesystem::path> FindNxr4ctl() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = self.parent_path() / "nxr4ctl";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  // Bounded by the variable's length.
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (folder.empty() || folder.front() != '/') continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / "nxr4ctl";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

struct SyncLock::Held {
  nxr4::UniqueFd fd;
};

SyncLock::SyncLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
SyncLock::SyncLock(SyncLock&&) noexcept = default;
SyncLock::~SyncLock() = default;  // closing the file lets the lock go

std::optional<SyncLock> SyncLock::Take(const std::filesystem::path& file,
                                       std::chrono::milliseconds patience) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  auto held = std::make_unique<Held>();
  held->fd = nxr4::UniqueFd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!held->fd.Valid()) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (::flock(held->fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return SyncLock(std::move(held));
}

}  // namespace central
