#include "Reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cerrno>
#include <system_error>

#include "UniqueFd.h"

namespace record {

Records ParseRecords(std::string_view content) {
  Records records;
  std::size_t number = 0;
  std::size_t at = 0;
  while (at < content.size()) {
    std::size_t end = content.find('\n', at);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(at, end - at);
    at = end + 1;
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(line.data(), static_cast<qsizetype>(line.size())), &error);
    if (error.error != QJsonParseError::NoError) {
      records.skipped.push_back({number, "not a whole record (cut short, or not JSON)"});
      continue;
    }
    auto record = document.isObject() ? FromJson(document.object()) : std::nullopt;
    if (!record) {
      records.skipped.push_back({number, "not a record of nxr4cal or nxr4ctl"});
      continue;
    }
    records.entries.push_back({number, std::string(line), std::move(*record)});
  }
  return records;
}

Records ReadRecords(const std::filesystem::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {};
    throw std::system_error(errno, std::generic_category(), file.string());
  }
  std::string content;
  struct stat info {};
  if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) {
    content.reserve(static_cast<std::size_t>(info.st_size));
  }
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), file.string());
    }
    content.append(chunk, static_cast<std::size_t>(n));
  }
  return ParseRecords(content);
}

std::string WarningText(const std::filesystem::path& file, const Skipped& skipped) {
  return file.string() + ":" + std::to_string(skipped.line) + ": " + skipped.why + "; skipped";
}

}  // namespace record
