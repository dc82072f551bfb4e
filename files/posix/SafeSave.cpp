#include "SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "UniqueFd.h"

namespace files {

namespace {

namespace fs = std::filesystem;

std::string Why() {
  return std::strerror(errno);
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The temporary file: removed again unless it has become the file.
class Scratch {
 public:
  explicit Scratch(const fs::path& beside) : path_(beside.string() + ".XXXXXX") {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    made_ = fd_ >= 0;
  }
  ~Scratch() {
    if (fd_ >= 0) ::close(fd_);
    if (made_ && !kept_) ::unlink(path_.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closing can report a write that failed late (NFS): it counts.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool made_ = false;
  bool kept_ = false;
};

}  // namespace

std::optional<std::string> SaveWhole(const std::string& file, std::string_view text) {
  std::error_code ec;
  // Through a link to the file it leads to, so that the link stays.
  fs::path target = file;
  if (fs::is_symlink(fs::symlink_status(target, ec))) target = fs::weakly_canonical(target, ec);

  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  const mode_t mode = existed ? (old.st_mode & 07777) : NewFileMode();

  Scratch scratch(target);
  if (scratch.fd() < 0) return Why();
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(scratch.fd(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Why();
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(scratch.fd(), mode) != 0 || ::fsync(scratch.fd()) != 0) return Why();
  if (!scratch.Close()) return Why();
  if (::rename(scratch.path().c_str(), target.c_str()) != 0) return Why();
  scratch.Keep();
  return std::nullopt;
}

std::optional<std::string> ReadWhole(const std::string& file, std::string& text) {
  const nxr4::UniqueFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return std::strerror(errno);
  text.clear();
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(in.Get(), chunk, sizeof chunk);
    if (n == 0) return std::nullopt;
    if (n > 0)
      text.append(chunk, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      return std::strerror(errno);
  }
}

bool MayWriteIn(const std::filesystem::path& folder) {
  return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace files
