#include "CtlProcess.h"

#include <chrono>

namespace ctltest {

namespace fs = std::filesystem;

namespace {

// Longer than the longest wait of the unit (6 s) with room for a loaded machine.
constexpr std::chrono::seconds kLimit{20};

testsupport::Options CtlOptions(const fs::path& config, const std::vector<std::string>& args,
                                bool terminal) {
  testsupport::Options o;
  o.argv = {NXR4CTL_PATH};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.env = {{"XDG_CONFIG_HOME", config.string()},
           // Each test's runs keep their calibration record beside its port map.
           {"XDG_DATA_HOME", (config / "data").string()},
           // Proof that no display is needed: none is there.
           {"DISPLAY", std::nullopt},
           {"WAYLAND_DISPLAY", std::nullopt},
           {"QT_QPA_PLATFORM", std::nullopt}};
  if (terminal) o.out = testsupport::Stream::kTerminal;
  return o;
}

}  // namespace

CtlProcess::CtlProcess(const fs::path& config, const std::vector<std::string>& args, bool terminal)
    : child_(CtlOptions(config, args, terminal)) {}

CtlProcess::~CtlProcess() = default;

Outcome CtlProcess::Finish() {
  return child_.Finish(kLimit);
}

Outcome RunCtl(const fs::path& config, const std::vector<std::string>& args) {
  CtlProcess process(config, args);
  return process.Finish();
}

Json At(const Json& object, const std::string& key) {
  if (!object.is_object() || !object.contains(key)) return Json(Json::value_t::discarded);
  return object.at(key);
}

Json JsonOf(const std::string& out) {
  // Exactly one line, and it is an object.
  if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) return Json::object();
  Json doc = Json::parse(out, nullptr, false);
  return doc.is_object() ? doc : Json::object();
}

}  // namespace ctltest
