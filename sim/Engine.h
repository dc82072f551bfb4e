#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Unit.h"

namespace sim {

// What the line has to do at a given time.
struct Action {
  enum class Kind { Send, HangUp };
  Kind kind = Kind::Send;
  Ms at{0};
  std::string bytes;   // for Send
  bool stray = false;  // unasked bytes, dropped when a new command starts first
};

// The unit's protocol: command bytes in, timed replies out. Time is whatever the caller
// passes as "now" (milliseconds on any monotonic scale), so tests need no clock.
class Engine {
 public:
  Engine(UnitState state, Faults faults, Adapter adapter = {});

  // Takes received bytes; returns the command lines they completed (without CR).
  std::vector<std::string> Receive(std::string_view bytes, Ms now);

  // Bytes the unit could not make out arrived (sent at another speed than its own): it
  // answers nothing, and a half-received line is lost with them.
  void Noise();

  // When the next action is due, if any is waiting.
  std::optional<Ms> NextDue() const;

  // Removes and returns every action due at or before now, in order.
  std::vector<Action> TakeDue(Ms now);

  // The line came back after a hang-up: half-received lines, waiting replies and an
  // armed "SON" are gone; the settings stay.
  void Restart();

  const UnitState& State() const { return state_; }
  const Faults& GetFaults() const { return faults_; }

 private:
  struct Reply {
    std::string text;   // without CR
    Ms work{0};         // time the unit needs before answering
    bool none = false;  // no answer at all
  };

  Reply Answer(const std::string& line);
  const ReplyOverride* OverrideFor(const std::string& line) const;
  Reply Write(const std::string& line);
  void Schedule(const Reply& reply, Ms now);
  void DropStray();

  static constexpr std::size_t kMaxLine = 64;

  UnitState state_;
  Faults faults_;
  Adapter adapter_;
  std::string line_;
  bool overlong_ = false;
  bool armed_ = false;
  Ms busyUntil_{0};
  std::deque<Action> pending_;
};

}  // namespace sim
