/*
 * Supplies the Windows wording of the help texts as one constant object, built on the first call
 * and shared by reference afterwards.
 */
#include "SystemHelp.h"

namespace ctl {

const SystemHelp& ThisSystemHelp() {
  // The texts fill the members by position, so their order here must match the declaration of
  // SystemHelp. Being raw strings, they keep backslashes as typed (\\.\COM12 needs no doubling),
  // and each line break and indent inside the quotes belongs to the text, which is why the
  // continuation lines start at the left margin.
  static const SystemHelp help{
      R"(  ports [--probe]         list the COM ports Windows knows, with the name Device Manager
                          shows and the USB vendor:product of each, and the entries of
                          the port map with their URL; --probe also looks for an NXR4
                          unit on every free one at 115200, 57600 and 38400 baud
  map COMn URL            give a unit on a device server the name COMn, for the window
                          and -p: URL is rfc2217://HOST:PORT or tcp://HOST:PORT (Windows
                          numbers its own COM ports: Device Manager changes a number)
  map --remove COMn       remove the entry COMn
)",
      R"(  -p, --port PORT   COMn (default COM1), a device path such as \\.\COM12, or a device
                    server's rfc2217://HOST:PORT or tcp://HOST:PORT
)",
      R"(missing, held by a
       program, not a serial port)",
      R"(The port map: HKEY_CURRENT_USER\Software\nxr4cal\Ports, one text value COMn per
device server, holding its URL; a COM number without an entry is the port Windows calls
COMn.
The calibration record: %LOCALAPPDATA%\nxr4cal\records.jsonl, one JSON object per line.
The register of test weights and the station's settings: references.json and
settings.json in %APPDATA%\nxr4cal.
The certificates' font: MS Gothic where Windows has it, else ipag.ttf beside nxr4ctl.exe.
)"};
  return help;
}

}  // namespace ctl
