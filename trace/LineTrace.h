#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

// The layout of every trace of the line, whoever writes it (the window, nxr4ctl, nxr4-sim),
// so that two traces of one conversation line up.
namespace nxr4 {

using Ms = std::chrono::milliseconds;

// Bytes as a technician can read them: printable ASCII as is, CR as \r, LF as \n,
// anything else as \xNN.
std::string Escape(std::string_view bytes);

// One line per event: milliseconds since start, who spoke, what.
std::string TraceLine(Ms at, std::string_view who, std::string_view what);

// Writes the trace to a file, to standard output, or nowhere.
class Trace {
 public:
  Trace() = default;
  // "-" is standard output; anything else a file, truncated. Throws when it cannot open.
  explicit Trace(const std::string& target);

  void Received(Ms at, std::string_view line);  // a command line, without its CR
  void Sent(Ms at, std::string_view bytes);
  void Note(Ms at, std::string_view text);

 private:
  void Write(const std::string& line);

  std::unique_ptr<std::ostream> file_;
  std::ostream* out_ = nullptr;
};

}  // namespace nxr4
