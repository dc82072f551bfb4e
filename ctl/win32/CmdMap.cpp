// map: Windows names its COM ports itself, so there is no map for a COM name to go through.
#include "Commands.h"
#include "Exit.h"

namespace ctl {

int RunMap(const Invocation&, Report& report) {
  return report.Fail(kRefused,
                     "map is not available on Windows: COMn is the port Windows calls COMn "
                     "(Device Manager changes a port's number: the port's Properties, Port "
                     "Settings, Advanced)");
}

}  // namespace ctl
