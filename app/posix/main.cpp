#include <QApplication>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "Exception.h"
#include "MessageBox.h"
#include "NXR4_Cal_Main.h"
#include "OperationRecord.h"
#include "RecordFile.h"
#include "SingleInstance.h"
#include "UserLanguage.h"

namespace {

constexpr const char* kTitle = "NXR4_Cal";

// Qt's options as argc and argv for the application object, which keeps both.
class QtArguments {
 public:
  explicit QtArguments(const std::vector<std::string>& arguments) : texts_(arguments) {
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
    argc_ = static_cast<int>(texts_.size());
  }
  int& argc() { return argc_; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
  int argc_ = 0;
};

// Another copy holds the lock. If it answers, say so and bring it forward.
int RefuseStart(const std::string& folder, QtArguments& arguments) {
  QApplication qt(arguments.argc(), arguments.argv());  // only for the box; no application object
  app::UseUserLanguage();
  app::RunningCopy running(folder, kTitle);
  if (running.Found()) {
    fw::MessageBox(
        nullptr,
        QCoreApplication::translate("main", "NXR4_Calはすでに起動しています").toStdString(), kTitle,
        fw::MB_OK | fw::MB_ICONERROR);
    running.ComeForward();
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const app::CommandLine line = app::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
  switch (line.action) {
    case app::CommandLine::Action::Help:
      std::fputs(app::HelpText(record::RecordPath().string()).c_str(), stdout);
      return 0;
    case app::CommandLine::Action::Version:
      std::fputs(app::VersionText().c_str(), stdout);
      return 0;
    case app::CommandLine::Action::Usage:
      std::fprintf(stderr, "nxr4cal: %s\nTry 'nxr4cal --help'.\n", line.error.c_str());
      return 2;
    case app::CommandLine::Action::Run:
      break;
  }
  if (const auto problem = app::NoDisplay(line.platform, line.display)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 1;
  }
  QtArguments qtArguments(line.qtArguments);

  const std::string folder = app::RuntimeFolder();
  // Held until the process ends; if it cannot be made, this copy runs without it.
  app::InstanceLock lock(folder, kTitle);
  if (lock.state() == app::InstanceLock::State::HeldElsewhere) {
    return RefuseStart(folder, qtArguments);
  }

  // Made only once the lock is ours, so a refused start never truncates the trace of the
  // running copy. It outlives the window, which it watches.
  std::unique_ptr<app::OperationRecorder> recorder;
  try {
    recorder = std::make_unique<app::OperationRecorder>(
        app::OperationRecorder::Options{line.record, record::RecordPath(), line.trace});
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "nxr4cal: %s\n", error.what());
    return 1;
  }

  fw::TApplication application;
  std::unique_ptr<app::InstanceBeacon> beacon;
  try {
    fw::Application->Initialize(qtArguments.argc(), qtArguments.argv());
    app::UseUserLanguage();
    fw::Application->SetTitle(kTitle);
    fw::Application->SetIcon({":/icons/nxr4cal-48.png", ":/icons/nxr4cal-256.png"});
    if (lock.state() == app::InstanceLock::State::Claimed) {
      beacon = std::make_unique<app::InstanceBeacon>(folder, fw::Application->Title(), [] {
        if (fw::TForm* form = fw::Application->MainForm()) form->ShowNormalInFront();
      });
    }
    fw::Application->CreateForm(FormMain);
    fw::Application->Run();
  } catch (const fw::Exception& error) {
    fw::Application->ShowException(error);
  }
  return 0;
}
