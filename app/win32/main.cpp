// The window program's entry on Windows: one copy per session, then the window.
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "Exception.h"
#include "NXR4_Cal_Main.h"
#include "OperationRecord.h"
#include "RecordFile.h"
#include "ShowText.h"
#include "Translate.h"
#include "UserLanguage.h"
#include "Utf16.h"  // and windows.h, after the framework's headers

namespace {

constexpr char kTitle[] = "NXR4_Cal";

// The running copy's mark: held until the process ends, and never closed by the program.
HANDLE instanceLock = nullptr;

// Another copy holds the lock; if its application window is there, say so and bring it
// forward. Nothing here makes a window before the search, so the search cannot find this
// copy: window titles compare without regard to case.
bool RefusedAsSecondCopy() {
  HANDLE other = ::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kTitle);
  if (other == nullptr) return false;
  ::CloseHandle(other);
  HWND running = ::FindWindowA(nullptr, kTitle);
  if (running != nullptr) {
    // In UTF-16, translated: right whatever the system's code page is.
    const std::string text = fw::Translate("main", "NXR4_Calはすでに起動しています");
    ::MessageBoxW(nullptr, nxr4::Wide(text).c_str(), nxr4::Wide(kTitle).c_str(), MB_ICONERROR);
    ::ShowWindow(running, SW_SHOWNORMAL);
    ::SetForegroundWindow(running);
  }
  return true;
}

void ClaimLock() {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  instanceLock =
      ::CreateMutexA(&inheritable, TRUE, kTitle);  // without it the copy runs all the same
}

std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  for (int i = 0; i < __argc; ++i) arguments.push_back(nxr4::Narrow(__wargv[i]));
  return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const app::CommandLine line = app::ParseCommandLine(Arguments());
  switch (line.action) {
    case app::CommandLine::Action::Help:
      app::ShowText(app::HelpText(record::RecordPath().string()), "nxr4cal");
      return 0;
    case app::CommandLine::Action::Version:
      app::ShowText(app::VersionText(), "nxr4cal");
      return 0;
    case app::CommandLine::Action::Usage:
      app::ShowText("nxr4cal: " + line.error + "\nTry 'nxr4cal --help'.\n", "nxr4cal");
      return 2;
    case app::CommandLine::Action::Run:
      break;
  }

  // Before the guard: a refused copy speaks the user's language too.
  app::UseUserLanguage();
  if (RefusedAsSecondCopy()) return 1;
  ClaimLock();

  // Made only once the lock is ours, so a refused start never truncates the trace of the
  // running copy. It outlives the window, which it watches.
  std::unique_ptr<app::OperationRecorder> recorder;
  try {
    recorder = std::make_unique<app::OperationRecorder>(
        app::OperationRecorder::Options{line.record, record::RecordPath(), line.trace});
  } catch (const std::runtime_error& error) {
    app::ShowText(std::string("nxr4cal: ") + error.what() + "\n", "nxr4cal");
    return 1;
  }

  fw::TApplication application;
  try {
    fw::Application->Initialize();
    fw::Application->SetTitle(kTitle);
    fw::Application->SetIcon({"1"});  // the program's icon resource
    fw::Application->CreateForm(FormMain);
    fw::Application->Run();
  } catch (const std::exception& error) {
    fw::Application->ShowException(error);
  }
  return 0;
}
