#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ctl {

enum class Command {
  None,
  Ports,
  Map,
  Check,
  Read,
  Write,
  Zero,
  Load,
  Backup,
  Restore,
  History,
  // the record's chain
  Verify,
  // the station's standards
  Reference,
  Setting,
  Due,
  Certificate,
  // the central record: central init|set|status, and shipping to it
  Central,
  Sync,
};

// What one run was asked to do, as the command line says it.
struct Invocation {
  Command command = Command::None;
  std::string port = "COM1";  // the window's first entry when none is given
  bool portGiven = false;
  std::optional<std::uint32_t> speed = 115200;  // none: try each speed the unit may use
  bool speedGiven = false;
  bool json = false;
  std::string trace;  // empty: none
  bool help = false;
  bool version = false;
  bool probe = false;
  bool remove = false;
  std::optional<std::string> fullScale;
  std::optional<std::string> decimalPoint;
  std::optional<std::string> rate;
  bool record = true;                       // --no-record turns it off
  std::optional<std::string> operatorName;  // --operator, kept in the record
  std::optional<std::string> reference;     // --reference: the test weight's certificate
  // history's filters and form; --json is the form too
  std::optional<std::string> since;
  std::optional<std::string> unit;
  std::optional<std::string> operation;
  bool csv = false;
  // the station's standards: the unit's tag, a weight to register, due's horizon and the
  // unit a setting is for
  std::optional<std::string> asset;
  std::optional<std::string> certificate;
  std::optional<std::string> mass;
  std::optional<std::string> dueDate;
  std::optional<std::string> within;
  std::optional<std::string> forUnit;
  // the record's chain: verify --expect-head SEQ:HASH
  std::optional<std::string> expectHead;
  // certificate
  std::optional<std::string> out;   // --out FILE
  std::optional<std::string> lang;  // --lang ja|en
  // the central record: history, due and verify read it (--central); one station's lines
  // (history --station), or the station's name (central set --station)
  bool central = false;
  std::optional<std::string> station;
  std::vector<std::string> operands;  // the command's own, after its name
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The arguments without the program name. Options may come before or after the command;
// a word that starts with '-' and a digit is a value (a negative load), and everything
// after "--" is. Throws UsageError.
Invocation ParseArgs(const std::vector<std::string>& args);

const char* CommandName(Command command);

}  // namespace ctl
