#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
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

// Writes the trace to a file, to standard output or error, or nowhere.
class Trace {
 public:
  // Where "-" leads: the simulator's trace goes with its output, the window has none.
  enum class Dash { Stdout, Stderr };

  Trace() = default;
  // "-" is the stream that dash names; anything else a file, truncated. Throws when it
  // cannot open, saying why.
  explicit Trace(const std::string& target, Dash dash = Dash::Stdout);

  // A trace that could not be written, and why.
  struct Loss {
    std::string target;  // the file as given, or "standard output" / "standard error"
    std::string cause;   // the system's words; empty when it gave none
  };
  // The first line that cannot be written (a full disk, /dev/full) ends the trace: nothing
  // more is written, tell is called once, and whatever traces goes on as before.
  void OnLost(std::function<void(const Loss&)> tell) { tell_ = std::move(tell); }
  const std::optional<Loss>& Lost() const { return lost_; }
  // "cannot write the trace file /dev/full: No space left on device; nothing more is traced"
  static std::string LossText(const Loss& loss);

  // Seen from the unit's side (the simulator): a command line it received, without its
  // CR, and the bytes it sent.
  void Received(Ms at, std::string_view line);
  void Sent(Ms at, std::string_view bytes);
  // Seen from the tool's side: the bytes it wrote (CR included) and the bytes it took in.
  void Tool(Ms at, std::string_view bytes);
  void Unit(Ms at, std::string_view bytes);
  void Note(Ms at, std::string_view text);

 private:
  void Write(const std::string& line);

  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::FILE* out_ = nullptr;
  std::string target_;
  std::optional<Loss> lost_;
  std::function<void(const Loss&)> tell_;
};

}  // namespace nxr4
