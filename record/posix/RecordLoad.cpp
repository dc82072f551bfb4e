#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <simdjson.h>
#include <cerrno>
#include <system_error>

#include "FileKindOf.h"
#include "ReaderBackEnd.h"
#include "UniqueFd.h"

namespace record::reading {

namespace {

// The file mapped, not copied: a history reads tens of megabytes, and a copy would cost
// more than the parsing. The mapping sits at the start of an anonymous one that is larger
// by simdjson's padding, so reading past the file's end finds zeros, never the end of the
// map.
class Mapping {
 public:
  Mapping(void* base, std::size_t length) : base_(base), length_(length) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { ::munmap(base_, length_); }
  const char* data() const { return static_cast<const char*>(base_); }

 private:
  void* base_;
  std::size_t length_;
};

}  // namespace

std::optional<Loaded> Load(const std::filesystem::path& file) {
  // Without waiting: a FIFO with no writer would hold the open for ever, and is refused.
  const nxr4::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.Get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), file.string());
  }
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0)
    throw std::system_error(errno, std::generic_category(), file.string());
  if (const auto kind = NonRegular(opened.st_mode))
    throw std::system_error(NotRegularCode(*kind), file.string());
  while (::flock(fd.Get(), LOCK_SH) != 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), file.string());
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    throw std::system_error(errno, std::generic_category(), file.string());
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = (size + simdjson::SIMDJSON_PADDING + page - 1) / page * page;
  void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
  auto mapping = std::make_shared<Mapping>(base, length);
  if (size > 0 && ::mmap(base, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd.Get(),
                         0) == MAP_FAILED) {
    throw std::system_error(errno, std::generic_category(), file.string());
  }
  const std::string_view bytes(mapping->data(), size);
  return Loaded{std::move(mapping), bytes};
}

}  // namespace record::reading
