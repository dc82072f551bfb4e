// The roles this test program plays as a child of its own tests: each is what nxr4ctl's
// main does with the part under test, and tells what it saw through its output and status.
#include "Roles.h"

// Before <windows.h>, whose WM_TIMER macro would rename the constant the driver's header
// brings in.
#include "Commands.h"
#include "Console.h"
#include "Interrupt.h"
#include "Report.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "UniqueHandle.h"

namespace wintest {

namespace {

int PrintArguments(int argc, char** argv) {
  ctl::PrepareConsole();
  for (const std::string& arg : ctl::Arguments(argc, argv)) {
    std::fputs(arg.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}

int Print() {
  ctl::PrepareConsole();
  std::fputs(kJapanese, stdout);
  std::fputc('\n', stdout);
  return static_cast<int>(ctl::OutputIsTerminal() ? kOnTerminal : kNotOnTerminal);
}

int Map(bool json) {
  ctl::PrepareConsole();
  ctl::Report report(json);
  ctl::Invocation inv;
  inv.command = ctl::Command::Map;
  inv.operands = {"COM5", R"(\\.\COM7)"};
  return report.Finish(ctl::RunMap(inv, report));
}

// Waits in a read, as for a unit's reply, until an event of the console ends it; ready is
// the name of the event the parent waits for before it sends one.
int AwaitInterrupt(const char* ready, bool json) {
  ctl::PrepareConsole();
  ctl::Report report(json);
  ctl::interrupt::Start(report);
  report.Set("port", "COM5");
  ctl::interrupt::AtStop([] { std::fputs("at stop\n", stderr); });
  {
    const nxr4::UniqueHandle event(::OpenEventA(EVENT_MODIFY_STATE, FALSE, ready));
    if (!event.Valid()) return 98;
    ::SetEvent(event.Get());
  }
  char byte = 0;
  DWORD n = 0;
  ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &n, nullptr);
  return 0;  // no event came
}

}  // namespace

int RunRole(int argc, char** argv) {
  if (argc < 2) return -1;
  const std::string role = argv[1];
  const bool json = argc > 2 && std::string(argv[argc - 1]) == "--json";
  if (role == "child-args") return PrintArguments(argc, argv);
  if (role == "child-print") return Print();
  if (role == "child-map") return Map(json);
  if (role == "child-interrupt" && argc > 2) return AwaitInterrupt(argv[2], json);
  return -1;
}

}  // namespace wintest
