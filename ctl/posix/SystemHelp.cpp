/*
 * Holds the parts of the help text that are particular to Linux, built at the first call and
 * returned by reference from then on, so a caller may keep the reference until the program ends.
 */
#include "SystemHelp.h"

namespace ctl {

// The four texts fill the members by position, so their order matters. They are raw strings: line
// breaks and leading spaces are printed as typed, and the third has no line break at its end
// because it is a piece of a sentence. The paths in the last one repeat what the code does, such
// as StationFolder's two choices, and have to change with it.
const SystemHelp& ThisSystemHelp() {
  static const SystemHelp help{
      R"(  ports [--probe]         list COM1 to COM20 of the port map and every serial device, with
                          its /dev/serial/by-id name, USB vendor:product and product text,
                          and the program that holds it; --probe also looks for an NXR4
                          unit on every free one at 115200, 57600 and 38400 baud
  map COMn DEVICE         point COMn of the port map at DEVICE (names the stable
                          /dev/serial/by-id link when there is one), or at a device
                          server's URL: rfc2217://HOST:PORT or tcp://HOST:PORT
  map --remove COMn       remove the entry COMn
)",
      R"(  -p, --port PORT   COMn through the port map (default COM1), a device path, or a
                    device server's rfc2217://HOST:PORT or tcp://HOST:PORT
)",
      R"(missing, no permission,
       held by a program)",
      R"(The port map: $XDG_CONFIG_HOME/nxr4cal/ports (else ~/.config/nxr4cal/ports), one link
COMn per port; a COM number without a link opens /dev/ttyS<n-1>.
The calibration record: $XDG_DATA_HOME/nxr4cal/records.jsonl (else
~/.local/share/nxr4cal/records.jsonl), one JSON object per line, shared with the window.
The register of test weights and the station's settings: references.json and
settings.json in $XDG_CONFIG_HOME/nxr4cal (else ~/.config/nxr4cal).
)"};
  return help;
}

}  // namespace ctl
