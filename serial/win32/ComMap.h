#pragma once

// The user's map of COM names to ports on device servers: one REG_SZ value "COM<n>" under
// HKEY_CURRENT_USER\Software\nxr4cal\Ports, holding the URL. Windows numbers its own COM
// ports, so an entry only ever leads to a device server.
#include <optional>
#include <string>
#include <vector>

namespace portmap {

inline constexpr const char* kMapKey = R"(HKEY_CURRENT_USER\Software\nxr4cal\Ports)";

struct MapEntry {
  unsigned com = 0;
  std::string text;  // as written, a URL unless someone wrote the value by hand
};

// The COM number of "COM<n>" or "\\.\COM<n>", in any case; nothing for another name.
std::optional<unsigned> ComOfName(const std::string& name);

// The entry COM<n>'s text, if it has one.
std::optional<std::string> EntryOf(unsigned com);
// Every entry whose name is a COM name and whose value is text, by COM number.
std::vector<MapEntry> Entries();

// ERROR_SUCCESS (0) or the system's code. The value is replaced in one step.
long WriteEntry(unsigned com, const std::string& url);
// ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when there was none, or the system's code.
long RemoveEntry(unsigned com);

}  // namespace portmap
