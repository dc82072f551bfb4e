/*
 * Turns the traffic on the line into readable text and writes it to one stream. Received and Sent
 * escape their bytes while Note passes its text unchanged; all three take their layout from
 * TraceLine and end in Write. The constructor picks the stream once, and a default-constructed
 * Trace has none, so Write drops its lines.
 */
#include "LineTrace.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace nxr4 {

std::string Escape(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      // Doubled, so that a backslash in the data cannot be read as the start of an escape.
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
  std::snprintf(stamp, sizeof stamp, "%9lld ms  ", static_cast<long long>(at.count()));
  std::string line = stamp;
  line += who;
  line += "  ";
  line += what;
  return line;
}

Trace::Trace(const std::string& target) {
  if (target == "-") {
    out_ = &std::cout;
    return;
  }
  auto file = std::make_unique<std::ofstream>(target, std::ios::out | std::ios::trunc);
  if (!*file) throw std::runtime_error("cannot write the trace file " + target);
  file_ = std::move(file);
  out_ = file_.get();
}

void Trace::Received(Ms at, std::string_view line) {
  // The CR mark is added after Escape, which would double its backslash.
  Write(TraceLine(at, "tool", Escape(line) + "\\r"));
}

void Trace::Sent(Ms at, std::string_view bytes) {
  Write(TraceLine(at, "unit", Escape(bytes)));
}

void Trace::Note(Ms at, std::string_view text) {
  Write(TraceLine(at, "----", text));
}

void Trace::Write(const std::string& line) {
  if (out_ == nullptr) return;
  // Flushed per line so that a trace followed live shows each exchange as it happens.
  *out_ << line << std::endl;
}

}  // namespace nxr4
