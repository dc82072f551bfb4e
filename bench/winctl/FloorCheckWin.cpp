// The floor for the check as a whole Windows process: open the port at 115200, ask "?",
// "U?", "V?" (input purged before each, the reply awaited inside ReadFile), close. Nothing
// of the project, nothing beyond the C++ runtime and the comm API: what any Windows
// program doing this pays.
// Usage: floor_check.exe \\.\COMn; exit status 0 when the unit answered OK and NXR4.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The reply of length characters and its CR, or nothing after 100 ms of silence.
std::string Ask(HANDLE port, const std::string& command, DWORD length) {
  ::PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR);
  const std::string line = command + "\r";
  DWORD n = 0;
  if (!::WriteFile(port, line.data(), static_cast<DWORD>(line.size()), &n, nullptr) ||
      n != line.size())
    return {};
  char reply[16] = {};
  if (!::ReadFile(port, reply, length + 1, &n, nullptr) || n != length + 1) return {};
  return std::string(reply, length);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HANDLE port = ::CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == INVALID_HANDLE_VALUE) return 3;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = 115200;
  dcb.fBinary = 1;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.ByteSize = 8;
  COMMTIMEOUTS timeouts{100, 0, 100, 0, 100};
  if (!::SetCommState(port, &dcb) || !::SetCommTimeouts(port, &timeouts)) return 3;
  if (Ask(port, "?", 2) != "OK" || Ask(port, "U?", 4) != "NXR4") return 1;
  const std::string detail = Ask(port, "V?", 4);
  ::CloseHandle(port);
  if (detail.empty()) return 1;
  std::printf("NXR4 unit confirmed: %s\n", detail.c_str());
  return 0;
}
