// The least the window needs of the Windows parts that are not here yet: Japanese only,
// texts in a box, and a port failure as the system words it.
#include "PortErrorText.h"
#include "ShowText.h"
#include "UserLanguage.h"
// After the framework's headers, whose names windows.h would take for its macros.
#include "Utf16.h"

namespace app {

ShownIn ShowText(const std::string& text, const std::string& caption) {
  ::MessageBoxW(nullptr, nxr4::Wide(text).c_str(), nxr4::Wide(caption).c_str(), MB_OK);
  return ShownIn::Box;
}

bool EnglishWanted(const std::function<const char*(const char*)>&) {
  return false;
}

bool UseUserLanguage() {
  return false;
}

}  // namespace app

std::string PortProblemText(const PortProblem& problem) {
  if (problem.error == 0) return problem.device;
  return problem.device + " (" + nxr4::SystemWords(static_cast<DWORD>(problem.error)) + ")";
}

PortProblem PortProblemOf(const TSerialDriver& driver) {
  const auto& failure = driver.LastOpenFailure();
  return PortProblem{failure.Stage, failure.Device,  failure.LinkTarget,
                     failure.Error, failure.Holders, failure.Access};
}
