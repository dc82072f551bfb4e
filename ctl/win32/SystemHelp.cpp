/*
 * Supplies the Windows wording of the help passages on ports, the port option and the places where
 * things are kept, bundled in one object.
 */
#include "SystemHelp.h"

namespace ctl {

const SystemHelp& ThisSystemHelp() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid; the texts must keep the order in which SystemHelp takes them.
  static const SystemHelp help{
      R"(  ports [--probe]         list the COM ports Windows knows, with the name Device Manager
                          shows and the USB vendor:product of each; --probe also looks
                          for an NXR4 unit on every free one at 115200, 57600 and 38400
                          baud
  map                     not available on Windows, which names its COM ports itself
                          (Device Manager changes a port's number)
)",
      R"(  -p, --port PORT   COMn (default COM1), or a device path such as \\.\COM12
)",
      R"(missing, held by a
       program, not a serial port)",
      R"(There is no port map on Windows: COMn is the port Windows calls COMn.
The calibration record: %LOCALAPPDATA%\nxr4cal\records.jsonl, one JSON object per line.
)"};
  return help;
}

}  // namespace ctl
