#include "RecordFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Chain.h"
#include "FileKindOf.h"
#include "LineId.h"
#include "UniqueFd.h"

namespace record {

namespace {

AppendFailure Failed(std::string step) {
  return {errno, std::move(step)};
}

// Each missing folder of the path, outermost first; the base folders are the user's own,
// so 0700 as the XDG rules ask.
std::optional<AppendFailure> MakeFolders(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return Failed("mkdir " + partial.string());
  }
  return std::nullopt;
}

bool EndsTorn(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size == 0) return false;
  char last = '\n';
  return ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

}  // namespace

std::filesystem::path RecordPath() {
  std::filesystem::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = "/nonexistent";
  }
  return base / "nxr4cal" / "records.jsonl";
}

std::string CauseText(const AppendFailure& failure) {
  if (failure.notRegular) return NotRegularText(*failure.notRegular);
  const char* name = ::strerrorname_np(failure.error);
  std::string words = name != nullptr ? std::string(name) + ": " : std::string();
  return words + std::strerror(failure.error);
}

namespace {

// The file open for appending under its exclusive lock, made with its folders when missing.
std::optional<AppendFailure> OpenLocked(const std::filesystem::path& file, nxr4::UniqueFd& fd) {
  if (auto failure = MakeFolders(file.parent_path())) return failure;
  // Read as well as written: the tail tells whether a crash left a torn line, and where
  // the chain stands. Without waiting on a FIFO or a device, which are refused: a line
  // written there is lost.
  fd = nxr4::UniqueFd(
      ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600));
  if (fd.Get() < 0) return Failed("open");
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0) return Failed("fstat");
  if (const auto kind = NonRegular(opened.st_mode)) return AppendFailure{0, "open", kind};
  // Released when the descriptor closes.
  while (::flock(fd.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Failed("flock");
  }
  return std::nullopt;
}

std::optional<AppendFailure> WriteSynced(int fd, bool torn, std::string_view line) {
  // Built by size and copy: GCC 12 at -O3 warns falsely (-Wrestrict) on "\n" + line.
  const std::size_t lead = torn ? 1 : 0;
  std::string whole(lead + line.size(), '\n');
  line.copy(whole.data() + lead, line.size());
  const ssize_t written = ::write(fd, whole.data(), whole.size());
  if (written < 0) return Failed("write");
  if (static_cast<std::size_t>(written) != whole.size()) {
    errno = ENOSPC;  // a short write on a regular file: the disk is full
    return Failed("write");
  }
  if (::fdatasync(fd) != 0) return Failed("fdatasync");
  return std::nullopt;
}

}  // namespace

std::optional<AppendFailure> AppendLine(const std::filesystem::path& file, std::string_view line) {
  nxr4::UniqueFd fd;
  if (auto failure = OpenLocked(file, fd)) return failure;
  return WriteSynced(fd.Get(), EndsTorn(fd.Get()), line);
}

std::optional<AppendFailure> AppendRecord(const std::filesystem::path& file, Record record) {
  nxr4::UniqueFd fd;
  if (auto failure = OpenLocked(file, fd)) return failure;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Failed("fstat");
  const auto next = NextLinkOf(static_cast<std::uint64_t>(info.st_size),
                               [&fd](std::uint64_t offset, std::size_t n, char* out) {
                                 std::size_t done = 0;
                                 while (done < n) {
                                   const ssize_t got = ::pread(fd.Get(), out + done, n - done,
                                                               static_cast<off_t>(offset + done));
                                   if (got < 0 && errno == EINTR) continue;
                                   // Cut short under the lock: by someone else's hand.
                                   if (got == 0) errno = EIO;
                                   if (got <= 0) return false;
                                   done += static_cast<std::size_t>(got);
                                 }
                                 return true;
                               });
  if (!next) return Failed("read");
  record.seq = next->seq;
  record.prev = next->prev;
  if (!record.id) {
    record.id = NewLineId();
    if (!record.id) return Failed("getrandom");
  }
  return WriteSynced(fd.Get(), next->torn, RecordLine(record));
}

}  // namespace record
