// The backup file as restore reads it: a file it takes gives settings that pass the checks
// of a write and survive being backed up again; any other file is refused with words that
// name it, never with another exception.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "Args.h"
#include "Property.h"
#include "Protocol.h"
#include "Settings.h"
#include "UnitCommands.h"

namespace {

// restore reads a file: the input is written to one of this process's own, and read back
// through the command's own preparation.
const std::string& ScratchFile() {
  static const std::string file = [] {
    std::string folder =
        (std::filesystem::temp_directory_path() / "nxr4-fuzz-backup-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) std::abort();
    static const std::string path = std::string(folder) + "/backup.json";
    std::atexit([] {
      std::remove(path.c_str());
      std::remove(path.substr(0, path.rfind('/')).c_str());
    });
    return path;
  }();
  return file;
}

std::optional<ctl::Settings> Restored(const std::string& file, std::string& refusal) {
  ctl::Invocation inv;
  inv.command = ctl::Command::Restore;
  inv.operands = {file};
  try {
    return ctl::PrepareSettings(inv).settings;
  } catch (const ctl::Refused& e) {
    refusal = e.what();
    return std::nullopt;
  }
}

bool Same(const ctl::Settings& a, const ctl::Settings& b) {
  return a.rateIndex == b.rateIndex && a.decimalPointIndex == b.decimalPointIndex &&
         a.fullScale == b.fullScale;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto broken = [&](const std::string& what) { fuzz::Broken(what, data, size); };
  const std::string& file = ScratchFile();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  std::string refusal;
  std::optional<ctl::Settings> settings;
  try {
    settings = Restored(file, refusal);
  } catch (const std::exception& e) {
    broken(std::string("restore ends with an exception other than a refusal: ") + e.what());
  }
  if (!settings) {
    if (refusal.find(file) == std::string::npos)
      broken("the refusal does not name the file: " + fuzz::Escaped(refusal));
    return 0;
  }
  const ctl::Settings& s = *settings;
  if (s.rateIndex < 0 || s.rateIndex >= static_cast<int>(nxr4::kRateEntries.size()) ||
      s.decimalPointIndex < 0 || s.decimalPointIndex > 5 || s.fullScale < nxr4::kFullScaleMin ||
      s.fullScale > nxr4::kFullScaleMax)
    broken("settings outside the unit's bounds were taken");

  // The file's own values, not near ones: a fraction or another rate is never rounded in.
  const auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) broken("taken although it is no JSON object");
  const auto& point = doc["decimal_point"];
  if (!point.is_number() || point.get<double>() != s.decimalPointIndex)
    broken("the decimal point taken is not the file's");
  if (nxr4::RateIndexOfText(doc["rate_hz"].get<std::string>()) != s.rateIndex)
    broken("the rate taken is not the file's");
  const auto& scale = doc["full_scale"];
  if (scale.is_number() ? scale.get<double>() != s.fullScale
                        : std::stol(scale.get<std::string>()) != s.fullScale)
    broken("the full scale taken is not the file's");

  // What write would take for the same values.
  try {
    const ctl::Settings typed =
        ctl::SettingsFromText(std::to_string(s.fullScale), std::to_string(s.decimalPointIndex),
                              std::string(nxr4::RateHz(s.rateIndex)));
    if (!Same(typed, s)) broken("write takes these values as other settings");
  } catch (const ctl::Refused& e) {
    broken(std::string("write refuses what restore took: ") + e.what());
  }
  const std::string line = nxr4::ConfigureLine(s.rateIndex, s.decimalPointIndex, s.fullScale);
  if (line.size() != 3 + 2 + nxr4::kFullScaleDigits)
    broken("the command line for these settings is \"" + fuzz::Escaped(line) + "\"");

  // Backed up again as backup writes it, the file restores to the same settings.
  nlohmann::json again;
  ctl::PutSettings(again, s.decimalPointIndex, s.rateIndex, line.substr(5));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << again.dump(4) << "\n";
  }
  std::string why;
  const auto back = Restored(file, why);
  if (!back || !Same(*back, s)) broken("backed up again, it restores otherwise: " + why);
  return 0;
}
