// map COMn URL, map --remove COMn: the entries of the user's map through which the window
// and nxr4ctl reach a unit on a device server by a COM name.
#include "Commands.h"
#include "Exit.h"
#include "NetAddress.h"
#include "UnitLink.h"

#include <windows.h>

#include "ComMap.h"
#include "ComPorts.h"
#include "Utf16.h"

namespace ctl {

namespace {

// The registry path as the report and the error messages show it; reading and writing go by the
// number instead.
std::string EntryName(const std::string& com) {
  return std::string(portmap::kMapKey) + "\\" + com;
}

// Compares numbers, not spellings. A place may list other names too; ComNumberOf gives 0 for what
// is no port name, and n is never 0 here, so they do not match.
bool IsAPortHere(unsigned n) {
  for (const auto& place :
       {comports::InSetupApi(), comports::InDosDevices(), comports::InWinePrefix()})
    for (const comports::ComPort& port : place)
      if (ComNumberOf(port.name) == n) return true;
  return false;
}

int Remove(Report& report, unsigned n, const std::string& com) {
  // Read before the removal, since afterwards nobody could say where the entry led.
  const auto before = portmap::EntryOf(n);
  const long status = portmap::RemoveEntry(n);
  // An entry that was not there is no failure: removing twice ends with kDone both times.
  if (status == ERROR_FILE_NOT_FOUND) {
    report.Say(com + " had no entry");
    return kDone;
  }
  if (status != ERROR_SUCCESS)
    return report.Fail(kRefused, "cannot remove " + EntryName(com) + ": " +
                                     nxr4::SystemWords(static_cast<DWORD>(status)));
  if (before) {
    report.Set("device", *before);
    report.Say(com + " removed (it led to " + *before + ")");
  } else {
    report.Say(com + " removed");
  }
  return kDone;
}

// Both checks come before the write, so a refused target leaves the old entry as it was. The first
// turns away what is no URL of a device server, such as a device path, and explains why; the
// second catches a URL whose address cannot be read.
int Write(Report& report, unsigned n, const std::string& com, const std::string& target) {
  if (!portmap::IsNetworkName(target))
    return report.Fail(kRefused,
                       "'" + target +
                           "' is not a device server's URL: Windows numbers its COM ports itself "
                           "(Device Manager changes a port's number: the port's Properties, Port "
                           "Settings, Advanced); map takes rfc2217://HOST:PORT or tcp://HOST:PORT");
  if (!portmap::NetAddressOf(target))
    return report.Fail(kRefused, "'" + target +
                                     "' is not a network port (write rfc2217://HOST:PORT or "
                                     "tcp://HOST:PORT, an IPv6 address in brackets)");
  if (const long status = portmap::WriteEntry(n, target); status != ERROR_SUCCESS)
    return report.Fail(kRefused, "cannot write " + EntryName(com) + ": " +
                                     nxr4::SystemWords(static_cast<DWORD>(status)));
  report.Set("device", target);
  // An explicit null: the field is present, but a device server has no by-id name.
  report.Set("by_id", nlohmann::json());
  report.Say(com + " -> " + target);
  // Only a note, given after the entry is written: hiding a local port behind the entry is
  // allowed, and the command still ends with kDone.
  if (IsAPortHere(n))
    report.Note(com + " is also a port of this machine: while the entry is there, " + com +
                " in nxr4cal and nxr4ctl is the device server (nxr4ctl map --remove " + com +
                " gives it back)");
  return kDone;
}

}  // namespace

// Needs one operand, and a second one unless inv.remove is set.
int RunMap(const Invocation& inv, Report& report) {
  const std::string& name = inv.operands.front();
  const unsigned n = ComNumberOf(name);
  if (n == 0) return report.Fail(kRefused, "'" + name + "' is not a port name such as COM5");
  // Rebuilt from the number, so that messages and entry name spell the port one way however it was
  // typed.
  const std::string com = "COM" + std::to_string(n);
  // Set before the work starts, so that a failed removal or write is reported with its port and
  // entry too.
  report.Set("port", com);
  report.Set("entry", EntryName(com));
  return inv.remove ? Remove(report, n, com) : Write(report, n, com, inv.operands[1]);
}

}  // namespace ctl
