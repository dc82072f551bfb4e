#include <QApplication>
#include <exception>
#include <memory>

#include "Application.h"
#include "Exception.h"
#include "MessageBox.h"
#include "NXR4_Cal_Main.h"
#include "SingleInstance.h"

namespace {

constexpr const char* kTitle = "NXR4_Cal";

// Another copy holds the lock. If it answers, say so and bring it forward.
int RefuseStart(const std::string& folder) {
  int argc = 1;
  char arg0[] = "nxr4cal";
  char* argv[] = {arg0, nullptr};
  QApplication qt(argc, argv);  // only for the message box; no application object
  app::RunningCopy running(folder, kTitle);
  if (running.Found()) {
    fw::MessageBox(nullptr, "NXR4_Calはすでに起動しています", kTitle, fw::MB_OK | fw::MB_ICONERROR);
    running.ComeForward();
  }
  return 1;
}

}  // namespace

int main() {
  const std::string folder = app::RuntimeFolder();
  // Held until the process ends; if it cannot be made, this copy runs without it.
  app::InstanceLock lock(folder, kTitle);
  if (lock.state() == app::InstanceLock::State::HeldElsewhere) return RefuseStart(folder);

  fw::TApplication application;
  std::unique_ptr<app::InstanceBeacon> beacon;
  try {
    fw::Application->Initialize();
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
