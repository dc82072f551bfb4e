#include "SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "FileKindOf.h"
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

// The kernel's rule for following links (fs.protected_symlinks), kept for the rename that
// does not follow them: in a folder anyone may write in and only owners delete from (/tmp),
// a link is followed only for its owner or the folder's. Another user's link there could
// lead to any file of ours.
bool MayFollow(const fs::path& link, const struct stat& linkInfo) {
  struct stat folder {};
  const fs::path parent = link.parent_path().empty() ? fs::path(".") : link.parent_path();
  if (::stat(parent.c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folder.st_uid;
}

// Where SaveWhole writes: the file, or the regular file a link leads to; why not otherwise.
// existing is what is there now, if anything.
std::optional<std::string> Target(const std::string& file, fs::path& target,
                                  std::optional<struct stat>& existing) {
  target = file;
  existing.reset();
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    // Not there: made new. Anything else is said by the step that fails.
    return std::nullopt;
  }
  if (S_ISLNK(info.st_mode)) {
    if (!MayFollow(target, info))
      return std::string("a link of another user in a shared folder, not followed");
    if (::stat(file.c_str(), &info) != 0)
      return errno == ENOENT ? std::string("a link that leads to nothing, not a regular file")
                             : Why();
    char* real = ::realpath(file.c_str(), nullptr);
    if (real == nullptr) return Why();
    target = real;
    std::free(real);
  }
  if (const auto kind = record::NonRegular(info.st_mode)) return record::NotRegularText(*kind);
  existing = info;
  return std::nullopt;
}

// After a rename the folder holds the new name only once it is synced too; a folder that
// cannot be synced (some network file systems) leaves the rename done all the same.
void SyncFolderOf(const fs::path& file) {
  const fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const nxr4::UniqueFd folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) ::fsync(folder.Get());
}

}  // namespace

std::optional<std::string> SaveRefusal(const std::string& file) {
  fs::path target;
  std::optional<struct stat> existing;
  return Target(file, target, existing);
}

std::optional<std::string> SaveWhole(const std::string& file, std::string_view text) {
  fs::path target;
  std::optional<struct stat> existing;
  if (auto refusal = Target(file, target, existing)) return refusal;
  const mode_t mode = existing ? (existing->st_mode & 07777) : NewFileMode();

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
  SyncFolderOf(target);
  return std::nullopt;
}

std::optional<std::string> ReadWhole(const std::string& file, std::string& text,
                                     std::size_t limit) {
  // Without waiting: a FIFO with no writer would hold the open for ever, a serial line for
  // its carrier. Neither is read.
  const nxr4::UniqueFd in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (in.Get() < 0) return Why();
  struct stat info {};
  if (::fstat(in.Get(), &info) != 0) return Why();
  if (const auto kind = record::NonRegular(info.st_mode)) return record::NotRegularText(*kind);
  if (static_cast<std::uintmax_t>(info.st_size) > limit)
    return TooLargeText(limit, static_cast<std::size_t>(info.st_size));
  text.clear();
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(in.Get(), chunk, sizeof chunk);
    if (n == 0) return std::nullopt;
    if (n > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
      // Grown since it was looked at: refused all the same.
      if (text.size() > limit) return TooLargeText(limit, text.size());
    } else if (errno != EINTR) {
      return Why();
    }
  }
}

bool MayWriteIn(const std::filesystem::path& folder) {
  return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace files
