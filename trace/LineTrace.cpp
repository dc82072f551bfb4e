/*
 * Turns each event into one line of text and writes it to the chosen stream. Every event goes
 * through TraceLine and then Write, which falls silent for good once lost_ is set. file_ owns only
 * a file opened by name, so the standard streams are never closed here; a default Trace has no
 * out_ and drops what it is given.
 */
#include "LineTrace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace nxr4 {

std::string Escape(std::string_view bytes) {
  std::string out;
  // Read as unsigned, so a byte such as 0xE9 comes out as \xE9 and not as a negative number.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      // Doubled so that a backslash that was really sent cannot be mistaken for the start of an
      // escape.
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string TraceLine(Ms at, std::string_view who, std::string_view what) {
  char stamp[32];
  // Nine places keep the columns aligned up to 999999999 ms; 1234 gets five spaces in front.
  std::snprintf(stamp, sizeof stamp, "%9lld ms  ", static_cast<long long>(at.count()));
  std::string line = stamp;
  line += who;
  line += "  ";
  line += what;
  return line;
}

Trace::Trace(const std::string& target, Dash dash) {
  if (target == "-") {
    out_ = dash == Dash::Stdout ? stdout : stderr;
    target_ = dash == Dash::Stdout ? "standard output" : "standard error";
    return;
  }
  // Cleared so that an error left by an earlier call is not reported as the cause.
  errno = 0;
  file_.reset(std::fopen(target.c_str(), "w"));
  if (!file_) {
    const int error = errno;
    throw std::runtime_error("cannot write the trace file " + target +
                             (error != 0 ? std::string(": ") + std::strerror(error) : ""));
  }
  out_ = file_.get();
  target_ = target;
}

std::string Trace::LossText(const Loss& loss) {
  const bool file = loss.target != "standard output" && loss.target != "standard error";
  return "cannot write the trace " + std::string(file ? "file " : "to ") + loss.target +
         (loss.cause.empty() ? std::string() : ": " + loss.cause) + "; nothing more is traced";
}

void Trace::Received(Ms at, std::string_view line) {
  // The line comes without its CR, so the visible \r is added after escaping. "V?" is then traced
  // just as Tool traces "V?" with its CR.
  Write(TraceLine(at, "tool", Escape(line) + "\\r"));
}

void Trace::Sent(Ms at, std::string_view bytes) {
  Unit(at, bytes);
}

void Trace::Tool(Ms at, std::string_view bytes) {
  Write(TraceLine(at, "tool", Escape(bytes)));
}

void Trace::Unit(Ms at, std::string_view bytes) {
  Write(TraceLine(at, "unit", Escape(bytes)));
}

void Trace::Note(Ms at, std::string_view text) {
  Write(TraceLine(at, "----", text));
}

void Trace::Write(const std::string& line) {
  if (out_ == nullptr || lost_) return;
  // Flushed per line so that a trace followed live shows each exchange as it happens, and
  // a full disk shows at the line it refused.
  errno = 0;
  const bool written = std::fputs(line.c_str(), out_) >= 0 && std::fputc('\n', out_) != EOF &&
                       std::fflush(out_) == 0;
  if (written) return;
  const int error = errno;
  std::clearerr(out_);
  // Set before tell_ is called, so a callback that traces something itself returns at the top of
  // Write and does not come back here.
  lost_ = Loss{target_, error != 0 ? std::strerror(error) : std::string()};
  if (tell_) tell_(*lost_);
}

}  // namespace nxr4
