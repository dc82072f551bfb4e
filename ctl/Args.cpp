/*
 * Turns the words of a command line into an Invocation, or throws UsageError. ParseArgs goes
 * through the words once: plain words go to Place, which takes the first as the command and the
 * rest as operands, and options are sorted by IsFlag and TakesValue before Apply stores them. An
 * option may stand before the command, so whether the two fit is judged only at the end, in
 * CheckFit. Most values are stored as typed; only the speed, the language and empty file names are
 * checked on the way.
 */
#include "Args.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace ctl {

namespace {

// Read both ways: Place goes from word to command, CommandName from command to word. The size must
// match the rows: too many do not compile, and too few leave rows with a null text that Place
// would compare against.
constexpr std::array<std::pair<const char*, Command>, 17> kCommands{{
    {"ports", Command::Ports},
    {"map", Command::Map},
    {"check", Command::Check},
    {"read", Command::Read},
    {"write", Command::Write},
    {"zero", Command::Zero},
    {"load", Command::Load},
    {"backup", Command::Backup},
    {"restore", Command::Restore},
    {"history", Command::History},
    {"reference", Command::Reference},
    {"setting", Command::Setting},
    {"due", Command::Due},
    {"verify", Command::Verify},
    {"certificate", Command::Certificate},
    {"central", Command::Central},
    {"sync", Command::Sync},
}};

// Tells operands from options: "-", "abc" and "-5" are values, "-p" and "--" are not. Only a digit
// after the dash counts, so "-.5" is taken for an option unless it follows "--".
bool IsValueWord(const std::string& word) {
  return word == "-" || word[0] != '-' || std::isdigit(static_cast<unsigned char>(word[1])) != 0;
}

// Compares the text itself rather than a parsed number, so "0115200" or "115200x" is refused.
// "auto" never gets here, because Apply handles it first.
std::uint32_t Speed(const std::string& text) {
  for (std::uint32_t speed : {115200u, 57600u, 38400u})
    if (text == std::to_string(speed)) return speed;
  throw UsageError("--speed: '" + text + "' is not 115200, 57600, 38400 or auto");
}

// Each option the command line knows: whether it takes a value, and where it goes.
void Apply(Invocation& inv, const std::string& name, const std::optional<std::string>& value) {
  // Dereferences value without a test, relying on ParseArgs to supply one for each name in
  // TakesValue. A repeated option overwrites the earlier one, so the last wins.
  if (name == "--port") {
    inv.port = *value;
    inv.portGiven = true;
  } else if (name == "--speed") {
    // "auto" is stored as no speed, so speedGiven is what tells CheckFit that the option was
    // typed.
    inv.speed = *value == "auto" ? std::nullopt : std::optional(Speed(*value));
    inv.speedGiven = true;
  } else if (name == "--trace") {
    // CheckFit takes an empty trace to mean the option was not given, so an empty name must not
    // get that far.
    if (value->empty()) throw UsageError("--trace: empty file name");
    inv.trace = *value;
  } else if (name == "--full-scale") {
    inv.fullScale = *value;
  } else if (name == "--decimal-point") {
    inv.decimalPoint = *value;
  } else if (name == "--rate") {
    inv.rate = *value;
  } else if (name == "--operator") {
    inv.operatorName = *value;
  } else if (name == "--reference") {
    inv.reference = *value;
  } else if (name == "--since") {
    inv.since = *value;
  } else if (name == "--unit") {
    inv.unit = *value;
  } else if (name == "--operation") {
    inv.operation = *value;
  } else if (name == "--asset") {
    inv.asset = *value;
  } else if (name == "--certificate") {
    inv.certificate = *value;
  } else if (name == "--mass") {
    inv.mass = *value;
  } else if (name == "--due") {
    inv.dueDate = *value;
  } else if (name == "--within") {
    inv.within = *value;
  } else if (name == "--for") {
    inv.forUnit = *value;
  } else if (name == "--expect-head") {
    inv.expectHead = *value;
  } else if (name == "--out") {
    if (value->empty()) throw UsageError("--out: empty file name");
    inv.out = *value;
  } else if (name == "--lang") {
    if (*value != "ja" && *value != "en")
      throw UsageError("--lang: '" + *value + "' is not ja or en");
    inv.lang = *value;
  } else if (name == "--station") {
    inv.station = *value;
  } else if (name == "--central") {
    inv.central = true;
  } else if (name == "--no-record") {
    inv.record = false;
  } else if (name == "--csv") {
    inv.csv = true;
  } else if (name == "--json") {
    inv.json = true;
  } else if (name == "--help") {
    inv.help = true;
  } else if (name == "--version") {
    inv.version = true;
  } else if (name == "--probe") {
    inv.probe = true;
  } else if (name == "--remove") {
    inv.remove = true;
  }
}

// Together with IsFlag this decides which names exist. A new option needs a line here or there and
// a branch in Apply: without the first it is refused as unknown, without the second it is accepted
// and does nothing.
bool TakesValue(const std::string& name) {
  return name == "--port" || name == "--speed" || name == "--trace" || name == "--full-scale" ||
         name == "--decimal-point" || name == "--rate" || name == "--operator" ||
         name == "--reference" || name == "--since" || name == "--unit" || name == "--operation" ||
         name == "--asset" || name == "--certificate" || name == "--mass" || name == "--due" ||
         name == "--within" || name == "--for" || name == "--expect-head" || name == "--out" ||
         name == "--lang" || name == "--station";
}

bool IsFlag(const std::string& name) {
  return name == "--json" || name == "--help" || name == "--version" || name == "--probe" ||
         name == "--remove" || name == "--no-record" || name == "--csv" || name == "--central";
}

// Once a command is set, later words are operands even if they spell a command: "setting read"
// asks for a setting called "read".
void Place(Invocation& inv, const std::string& word) {
  if (inv.command != Command::None) {
    inv.operands.push_back(word);
    return;
  }
  for (const auto& [text, command] : kCommands) {
    if (word == text) {
      inv.command = command;
      return;
    }
  }
  throw UsageError("unknown command '" + word + "'");
}

// What each command takes beyond the common options, checked once everything is read.
void CheckFit(const Invocation& inv) {
  // Help and version skip every check below, so they work without a command. Errors thrown while
  // reading the words still come first.
  if (inv.help || inv.version) return;
  const Command c = inv.command;
  if (c == Command::None) throw UsageError("no command given");
  const std::string name = CommandName(c);
  // Throws when an option was given that the command does not take; each call passes the condition
  // for refusing.
  auto refuse = [&](bool given, const char* option) {
    if (given) throw UsageError(std::string(option) + " does not go with " + name);
  };
  // Only the commands that talk to a unit are recorded; history and verify read it.
  const bool history = c == Command::History;
  const bool standards = c == Command::Reference || c == Command::Setting || c == Command::Due;
  const bool verify = c == Command::Verify;
  const bool certificate = c == Command::Certificate;
  const bool centralRecord = c == Command::Central || c == Command::Sync;
  // The commands that take no port, speed or trace. The others are check, read, write, zero, load,
  // backup and restore.
  const bool local = c == Command::Ports || c == Command::Map || history || standards || verify ||
                     certificate || centralRecord;
  refuse(local && !inv.record, "--no-record");
  refuse(local && inv.operatorName.has_value(), "--operator");
  refuse(local && inv.reference.has_value(), "--reference");
  refuse(!history && inv.since.has_value(), "--since");
  refuse(!history && inv.unit.has_value(), "--unit");
  refuse(!history && inv.operation.has_value(), "--operation");
  refuse(local && inv.asset.has_value(), "--asset");
  // Operands are not counted until further down, so the first one must be tested for presence
  // before it is read.
  const bool adding = c == Command::Reference && !inv.operands.empty() && inv.operands[0] == "add";
  refuse(!adding && inv.certificate.has_value(), "--certificate");
  refuse(!adding && inv.mass.has_value(), "--mass");
  refuse(!adding && inv.dueDate.has_value(), "--due");
  refuse(c != Command::Due && inv.within.has_value(), "--within");
  refuse(c != Command::Setting && inv.forUnit.has_value(), "--for");
  const bool listing =
      (c == Command::Reference && !inv.operands.empty() && inv.operands[0] == "list") ||
      c == Command::Due;
  refuse(!history && !listing && inv.csv, "--csv");
  if (inv.csv && inv.json) throw UsageError("--csv and --json do not go together");
  refuse(!verify && inv.expectHead.has_value(), "--expect-head");
  refuse(!history && c != Command::Due && !verify && inv.central, "--central");
  if (verify && inv.central && inv.expectHead)
    throw UsageError("--expect-head does not go with verify --central");
  const bool setting = c == Command::Central && !inv.operands.empty() && inv.operands[0] == "set";
  // Comes before the general refusal so that history gets the more helpful message. After it,
  // --station is left to history --central and central set.
  if (history && !inv.central && inv.station) throw UsageError("--station needs --central");
  refuse(!(history && inv.central) && !setting && inv.station.has_value(), "--station");
  refuse(local && inv.portGiven, "--port");
  refuse(local && inv.speedGiven, "--speed");
  refuse(local && !inv.trace.empty(), "--trace");
  refuse(c != Command::Ports && inv.probe, "--probe");
  refuse(c != Command::Map && c != Command::Setting && inv.remove, "--remove");
  refuse(c != Command::Write && inv.fullScale.has_value(), "--full-scale");
  refuse(c != Command::Write && inv.decimalPoint.has_value(), "--decimal-point");
  refuse(c != Command::Write && inv.rate.has_value(), "--rate");
  refuse(!certificate && inv.out.has_value(), "--out");
  refuse(!certificate && inv.lang.has_value(), "--lang");
  refuse(certificate && inv.json, "--json");

  // The number of operands the command must have. Commands without a case keep 0, so "read foo"
  // ends as "unexpected 'foo' after read".
  std::size_t wanted = 0;
  const char* what = "";
  switch (c) {
    case Command::Map:
      wanted = inv.remove ? 1 : 2;
      what = inv.remove ? "COMn" : "COMn and DEVICE";
      break;
    case Command::Load:
      wanted = 1;
      what = "the load VALUE";
      break;
    case Command::Backup:
    case Command::Restore:
      wanted = 1;
      what = "a FILE";
      break;
    case Command::Reference: {
      const std::string action = inv.operands.empty() ? "" : inv.operands[0];
      if (action.empty()) throw UsageError("reference needs add, list or remove");
      if (action != "add" && action != "list" && action != "remove")
        throw UsageError("reference: '" + action + "' is not add, list or remove");
      // The count includes the action word itself: "list" is 1, "add ID" and "remove ID" are 2.
      wanted = action == "list" ? 1 : 2;
      what = "the weight's ID";
      if (action == "add" && !(inv.certificate && inv.mass && inv.dueDate))
        throw UsageError("reference add needs --certificate, --mass and --due");
      break;
    }
    case Command::Setting:
      // none: all of them; a NAME: that one; a NAME and a VALUE: set it; --remove NAME
      wanted = inv.remove ? 1 : std::min<std::size_t>(inv.operands.size(), 2);
      what = "the setting's NAME";
      break;
    case Command::Certificate:
      // Takes none or one operand, which a single exact count cannot express, so it checks for
      // itself and returns.
      if (inv.operands.size() > 1)
        throw UsageError("unexpected '" + inv.operands[1] + "' after certificate");
      return;
    case Command::Central: {
      const std::string action = inv.operands.empty() ? "" : inv.operands[0];
      if (action.empty()) throw UsageError("central needs init, set or status");
      if (action != "init" && action != "set" && action != "status")
        throw UsageError("central: '" + action + "' is not init, set or status");
      // Again the action counts: init and set need the CONNINFO after it, status stands alone.
      wanted = action == "status" ? 1 : 2;
      what = "a CONNINFO (a libpq connection string or URI)";
      break;
    }
    default:
      break;
  }
  if (inv.operands.size() < wanted) throw UsageError(name + " needs " + what);
  if (inv.operands.size() > wanted)
    throw UsageError("unexpected '" + inv.operands[wanted] + "' after " + name);
  // A write names all three settings or is refused; none is filled in here.
  if (c == Command::Write && !(inv.fullScale && inv.decimalPoint && inv.rate))
    throw UsageError("write needs --full-scale, --decimal-point and --rate");
}

}  // namespace

// Returns an empty string, not null, for Command::None, which has no row in the table.
const char* CommandName(Command command) {
  for (const auto& [text, c] : kCommands)
    if (c == command) return text;
  return "";
}

Invocation ParseArgs(const std::vector<std::string>& args) {
  Invocation inv;
  bool onlyValues = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // An empty word counts as a value: as the first one it is an unknown command, later an empty
    // operand.
    if (onlyValues || word.empty() || IsValueWord(word)) {
      Place(inv, word);
      continue;
    }
    // Everything after "--" goes to Place, however many dashes it starts with. A second "--" is
    // then an ordinary word.
    if (word == "--") {
      onlyValues = true;
      continue;
    }
    std::string name = word;
    std::optional<std::string> value;
    if (word.starts_with("--")) {
      // Splits at the first '=', so "--reference=a=b" has the value "a=b". "--asset=" has an empty
      // value, which is not a missing one, so the next word is left alone.
      if (const auto eq = word.find('='); eq != std::string::npos) {
        name = word.substr(0, eq);
        value = word.substr(eq + 1);
      }
    } else if (word == "-h") {
      name = "--help";
    } else if (word.starts_with("-p")) {
      name = "--port";
      // "-pCOM3" carries its value; a bare "-p" leaves it unset and takes the next word below.
      if (word.size() > 2) value = word.substr(2);
    } else {
      throw UsageError("unknown option '" + word + "'");
    }
    if (IsFlag(name)) {
      // Catches "--json=1", whose value would otherwise be dropped silently.
      if (value) throw UsageError(name + " takes no value");
    } else if (TakesValue(name)) {
      // The next word is the value whatever it looks like: --full-scale -5 is a value
      // the checks refuse, not an option.
      if (!value) {
        if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
        // Moving i on keeps the loop from reading the value again as a word of its own.
        value = args[++i];
      }
    } else {
      throw UsageError("unknown option '" + name + "'");
    }
    Apply(inv, name, value);
  }
  // Has to wait for the last word, since the command and its operands may follow the options they
  // are checked against.
  CheckFit(inv);
  return inv;
}

}  // namespace ctl
