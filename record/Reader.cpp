#include "Reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <simdjson.h>
#include <cerrno>
#include <system_error>

#include "UniqueFd.h"

// The history reads many thousands of lines at a time: a parser built for that reads
// them, field by field in one pass.
namespace record {

namespace {

namespace dom = simdjson::dom;

std::optional<std::string> Text(dom::element value) {
  std::string_view text;
  if (value.get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
  return std::string(text);
}

std::int64_t Number(dom::element value) {
  std::int64_t number = 0;
  if (value.get_int64().get(number) == simdjson::SUCCESS) return number;
  double real = 0;
  if (value.get_double().get(real) == simdjson::SUCCESS) return static_cast<std::int64_t>(real);
  return 0;
}

std::optional<Settings> SettingsOf(dom::element value) {
  dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  Settings s;
  for (const dom::key_value_pair field : object) {
    if (field.key == "decimal_point") {
      s.decimalPoint = static_cast<int>(Number(field.value));
    } else if (field.key == "rate_hz") {
      s.rateHz = Text(field.value).value_or("");
    } else if (field.key == "full_scale") {
      s.fullScale = Text(field.value).value_or("");
    }
  }
  return s;
}

// Fills r in place (a record is large, and there are many); false when the object is not
// a record: no time, program, operation or result it knows.
bool RecordOf(dom::object object, Record& r) {
  std::optional<std::string> time, program, operation, result;
  for (const dom::key_value_pair field : object) {
    const std::string_view key = field.key;
    const dom::element value = field.value;
    if (key == "time") {
      time = Text(value);
    } else if (key == "program") {
      program = Text(value);
    } else if (key == "operation") {
      operation = Text(value);
    } else if (key == "result") {
      result = Text(value);
    } else if (key == "version") {
      r.version = Text(value).value_or("");
    } else if (key == "user") {
      r.user = Text(value).value_or("");
    } else if (key == "host") {
      r.host = Text(value).value_or("");
    } else if (key == "operator") {
      r.operatorName = Text(value);
    } else if (key == "reference") {
      r.reference = Text(value);
    } else if (key == "message") {
      r.message = Text(value).value_or("");
    } else if (key == "port") {
      r.port = Text(value).value_or("");
    } else if (key == "device") {
      r.device = Text(value).value_or("");
    } else if (key == "by_id") {
      r.byId = Text(value);
    } else if (key == "speed") {
      r.speed = static_cast<std::uint32_t>(Number(value));
    } else if (key == "identifier") {
      r.identifier = Text(value);
    } else if (key == "detail") {
      r.detail = Text(value);
    } else if (key == "commands") {
      dom::array commands;
      if (value.get_array().get(commands) == simdjson::SUCCESS) {
        for (const dom::element command : commands) {
          if (auto text = Text(command)) r.commands.push_back(std::move(*text));
        }
      }
    } else if (key == "reply") {
      r.reply = Text(value);
    } else if (key == "duration_ms") {
      r.durationMs = Number(value);
    } else if (key == "settings") {
      r.settings = SettingsOf(value);
    } else if (key == "before") {
      r.before = SettingsOf(value);
    } else if (key == "load") {
      r.load = Text(value);
    } else if (key == "full_scale") {
      r.fullScale = Text(value);
    }
  }
  if (!time || !program || !operation || !result) return false;
  const auto when = ParseUtc(*time);
  const auto kind = OperationNamed(*operation);
  if (!when || !kind || (*result != "ok" && *result != "error")) return false;
  r.time = *when;
  r.program = std::move(*program);
  r.operation = *kind;
  r.ok = *result == "ok";
  return true;
}

// The parser reads a little past the end of what it parses: simdjson's padding must be
// readable behind all.
std::vector<Skipped> ScanPadded(std::string_view all, const EachRecord& each) {
  dom::parser parser;
  std::vector<Skipped> skipped;
  Entry entry;
  std::size_t number = 0;
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) end = all.size();
    std::string_view line = all.substr(at, end - at);
    at = end + 1;
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;

    dom::element document;
    if (parser.parse(line.data(), line.size(), false).get(document) != simdjson::SUCCESS) {
      skipped.push_back({number, "not a whole record (cut short, or not JSON)"});
      continue;
    }
    dom::object object;
    entry.record = Record{};
    if (document.get_object().get(object) != simdjson::SUCCESS || !RecordOf(object, entry.record)) {
      skipped.push_back({number, "not a record of nxr4cal or nxr4ctl"});
      continue;
    }
    entry.line = number;
    entry.text = line;
    each(entry);
  }
  return skipped;
}

// Bytes to parse, with simdjson's padding readable behind them, and what keeps them.
struct Loaded {
  std::shared_ptr<const void> owner;
  std::string_view bytes;
};

// The file mapped, not copied: a history reads tens of megabytes, and a copy would cost
// more than the parsing. The mapping sits at the start of an anonymous one that is larger
// by the padding, so reading past the file's end finds zeros, never the end of the map.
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

std::optional<Loaded> Load(const std::filesystem::path& file) {
  const nxr4::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), file.string());
  }
  // Shared: a record being appended is either all there or not yet, never half.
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

Records Collect(const Loaded& loaded) {
  Records records;
  records.skipped = ScanPadded(loaded.bytes, [&](const Entry& e) { records.entries.push_back(e); });
  records.content = loaded.owner;
  return records;
}

}  // namespace

std::vector<Skipped> ScanRecords(const std::filesystem::path& file, const EachRecord& each) {
  const auto loaded = Load(file);
  if (!loaded) return {};
  return ScanPadded(loaded->bytes, each);
}

Records ParseRecords(std::string_view content) {
  auto padded = std::make_shared<std::string>(content);
  padded->resize(content.size() + simdjson::SIMDJSON_PADDING);
  const std::string_view bytes(padded->data(), content.size());
  return Collect(Loaded{std::move(padded), bytes});
}

Records ReadRecords(const std::filesystem::path& file) {
  const auto loaded = Load(file);
  if (!loaded) return {};
  return Collect(*loaded);
}

std::string WarningText(const std::filesystem::path& file, const Skipped& skipped) {
  return file.string() + ":" + std::to_string(skipped.line) + ": " + skipped.why + "; skipped";
}

}  // namespace record
