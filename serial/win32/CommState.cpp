#include "CommState.h"

namespace serialport {

DCB CommStateOf(const LineSettings& s) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = s.bitsPerSecond;
  dcb.fBinary = 1;
  dcb.fParity = 0;  // parity goes out as set; what comes in is never checked
  dcb.fOutxCtsFlow = s.rtsCtsFlow ? 1 : 0;
  dcb.fDtrControl = s.raiseDtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fOutX = s.xonXoff ? 1 : 0;
  dcb.fInX = s.xonXoff ? 1 : 0;
  if (s.rtsCtsFlow)
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  else
    dcb.fRtsControl = s.raiseRts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
  // Both limits hold the sender back, or let it go, at a quarter of the input queue.
  const auto limit = static_cast<WORD>(s.inQueue / 4);
  dcb.XonLim = limit;
  dcb.XoffLim = limit;
  dcb.ByteSize = static_cast<BYTE>(s.dataBits);
  dcb.Parity = static_cast<BYTE>(s.parity);
  dcb.StopBits = static_cast<BYTE>(s.stopBits);
  dcb.XonChar = 17;
  dcb.XoffChar = 19;
  return dcb;
}

}  // namespace serialport
