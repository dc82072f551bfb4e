/*
 * Turns the command-line arguments into an Options value and supplies the help text. ParseOptions
 * splits each argument into a name and a value, and small helpers check the value and throw a
 * UsageError that names the option, so the caller gets either a complete result or an exception.
 * What is not given keeps the default of its member. A repeated option replaces its earlier value,
 * except that faults and reply overrides add up.
 */
#include "Options.h"

#include <initializer_list>
#include <map>
#include <optional>

namespace sim {

namespace {

// Takes plain decimal digits only, so a sign, a space or "0x10" is refused. Nine digits at most
// give 999999999, which fits even a 32-bit long, so stol cannot overflow; a longer text is
// reported as not a number. Both bounds are inclusive.
long Number(const std::string& option, const std::string& text, long min, long max) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageError(option + ": '" + text + "' is not a number");
  }
  const long n = std::stol(text);
  if (n < min || n > max) {
    throw UsageError(option + ": " + text + " is outside " + std::to_string(min) + " to " +
                     std::to_string(max));
  }
  return n;
}

std::string FourCharacters(const std::string& option, const std::string& text) {
  bool printable = true;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative. The range
  // 0x21 to 0x7e leaves out the space, control characters and DEL.
  for (unsigned char c : text) printable = printable && c >= 0x21 && c < 0x7f;
  if (text.size() != 4 || !printable) {
    throw UsageError(option + ": '" + text + "' is not four printable ASCII characters");
  }
  return text;
}

// The length is tested before text[0] is read, so an empty value ends in the error. valid is one
// of the engine's own predicates, which keeps the option and the CFG command in agreement.
char Code(const std::string& option, const std::string& text, bool (*valid)(char)) {
  if (text.size() != 1 || !valid(text[0])) {
    throw UsageError(option + ": '" + text + "' is not a valid code");
  }
  return text[0];
}

// Maps each name to a pointer to the member it switches on, so SetFaults needs no branch per
// fault. The map is built on the first call and then shared. A new fault needs an entry here and a
// line in HelpText.
const std::map<std::string, bool Faults::*>& FaultNames() {
  static const std::map<std::string, bool Faults::*> names = {
      {"silent", &Faults::silent},        {"wrong-id", &Faults::wrongIdentifier},
      {"ng-cal", &Faults::ngCalibration}, {"short", &Faults::shortReply},
      {"slow", &Faults::slowReply},       {"late", &Faults::lateReply},
      {"stray", &Faults::strayBytes},     {"garbled", &Faults::garbledFullScale},
      {"hang-up", &Faults::hangUp},
  };
  return names;
}

// Upper limit of every option that takes milliseconds: 600000 ms is ten minutes.
constexpr long kMaxMs = 600000;

// Compares text, not numbers, so "038400" is refused. stoul then sees one of the three listed
// strings and cannot fail.
unsigned Speed(const std::string& option, const std::string& text) {
  for (const char* speed : {"115200", "57600", "38400"}) {
    if (text == speed) return static_cast<unsigned>(std::stoul(text));
  }
  throw UsageError(option + ": '" + text + "' is not 115200, 57600 or 38400");
}

}  // namespace

// Only switches faults on, so naming one twice changes nothing. An empty name, as after a trailing
// comma, counts as unknown. Names before a bad one have already taken effect in faults when the
// exception leaves.
void SetFaults(Faults& faults, const std::string& names) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = names.find(',', start);
    // For "slow,late" the first round finds the comma at 4 and takes 4 characters; the second
    // starts at 5 and finds none. The length is then npos - 5, which substr cuts to what is left,
    // giving "late".
    const std::string name = names.substr(start, comma - start);
    const auto it = FaultNames().find(name);
    if (it == FaultNames().end()) throw UsageError("--fault: unknown fault '" + name + "'");
    faults.*(it->second) = true;
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Splits at the first '=' only, so "--reply=F?=F:" gives the name "--reply" and the value
    // "F?=F:". The value is copied out before resize cuts it off. "--link=" yields an empty value,
    // which is not the same as none and does not take the next argument.
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    // Parsing goes on after this, so a bad argument further along still throws in spite of the
    // help request.
    if (name == "-h" || name == "--help") {
      o.help = true;
      continue;
    }
    // Options without a value are dealt with before the value is fetched below; otherwise they
    // would swallow the argument that follows.
    if (name == "--version") {
      if (value) throw UsageError("--version takes no value");
      o.version = true;
      continue;
    }
    if (name == "--replace") {
      if (value) throw UsageError("--replace takes no value");
      o.replace = true;
      continue;
    }
    // The next argument is taken whatever it looks like, which lets "--trace -" work but also
    // makes "--link" the value in "--com --link". An unknown name takes one too and is refused at
    // the end of the chain.
    if (!value) {
      if (i + 1 >= args.size()) throw UsageError("unknown option or missing value: " + name);
      value = args[++i];
    }
    const std::string& v = *value;
    if (name == "--com") {
      o.com = static_cast<unsigned>(Number(name, v, 1, 255));
    } else if (name == "--link") {
      // In Options an empty link means that none was asked for, so an explicit empty path would be
      // silently ignored if it were let through. The trace file below follows the same rule.
      if (v.empty()) throw UsageError("--link: empty path");
      o.link = v;
    } else if (name == "--identifier") {
      o.state.identifier = FourCharacters(name, v);
    } else if (name == "--detail") {
      o.state.detail = FourCharacters(name, v);
    } else if (name == "--decimal-point") {
      o.state.decimalPoint = Code(name, v, IsDecimalPointCode);
    } else if (name == "--rate") {
      o.state.rate = Code(name, v, IsRateCode);
    } else if (name == "--full-scale") {
      const long n = Number(name, v, 0, 999999);
      const std::string digits = std::to_string(n);
      // Pads to the six digits of the D? reply: 50000 has five, gets one zero and becomes
      // "050000". The limit of 999999 keeps the unsigned subtraction from wrapping.
      o.state.fullScale = std::string(6 - digits.size(), '0') + digits;
    } else if (name == "--calibration-time") {
      o.state.calibrationTime = Ms(Number(name, v, 0, kMaxMs));
    } else if (name == "--speed") {
      o.state.speed = Speed(name, v);
    } else if (name == "--latency") {
      o.adapter.latency = Ms(Number(name, v, 0, kMaxMs));
    } else if (name == "--trace") {
      if (v.empty()) throw UsageError("--trace: empty file name");
      o.trace = v;
    } else if (name == "--fault") {
      SetFaults(o.faults, v);
    } else if (name == "--slow-gap") {
      o.faults.slowGap = Ms(Number(name, v, 0, kMaxMs));
    } else if (name == "--late-delay") {
      o.faults.lateDelay = Ms(Number(name, v, 0, kMaxMs));
    } else if (name == "--stray-delay") {
      o.faults.strayDelay = Ms(Number(name, v, 0, kMaxMs));
    } else if (name == "--reply") {
      // The first '=' ends the command, so the text may contain more of them while the command
      // cannot. "DP?=" gives an empty text, which the engine takes as no answer. Order is kept,
      // because the engine uses the first override that matches.
      const auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) throw UsageError("--reply: expected COMMAND=TEXT");
      o.faults.replies.push_back({v.substr(0, eq), v.substr(eq + 1)});
    } else if (name == "--down-time") {
      o.faults.downTime = Ms(Number(name, v, 0, kMaxMs));
    } else {
      throw UsageError("unknown option: " + name);
    }
  }
  return o;
}

// Only the usage line is built from program; the rest is a raw string, so backslashes print as
// typed. Defaults and limits are written out by hand here and have to be changed together with the
// members and checks they describe.
std::string HelpText(const std::string& program) {
  return "Usage: " + program + R"( [OPTION]...
A simulated NXR4 unit on a pseudo-terminal, for trying, demonstrating and testing
nxr4cal without hardware. It links the pseudo-terminal as COM<n> in the tool's port
map ($XDG_CONFIG_HOME/nxr4cal/ports, else ~/.config/nxr4cal/ports), and at --link PATH
if given, prints the device and the links, and serves until SIGINT (Ctrl+C), SIGTERM or
SIGHUP; then it removes its links. The tool may open, close and re-open the port as
often as it likes.

Commands (each ends with CR; each reply ends with CR):
  ?          OK                       U?   the identifier
  V?         the identification detail
  DP?        P and the decimal-point code     F?   F and the rate code
  D?         the full-scale value, six digits
  SON        OK, and lets exactly one following writing command through
  CFG<rate><dp><6 digits>   OK; the three settings change
  CZ         OK after the calibration time
  CL<sign><6 digits>        OK after the calibration time
  A writing command without SON before it, a malformed one and any unknown
  command get NG.

Port:
  --com N                 link as COM<N>, 1 to 255 (default 1)
  --link PATH             also keep a symbolic link at PATH (its folder must
                          exist) pointed at the device, after a hang-up too;
                          a Wine prefix's dosdevices/com<N> makes the unit
                          \\.\COM<N> for Windows programs under Wine
  --replace               take over a COM<N> entry or a --link PATH that is
                          already there (without it an existing one is left
                          alone and the simulator stops)

Unit state:
  --identifier TEXT       reply to U?, four characters (default NXR4)
  --detail TEXT           reply to V?, four characters (default S100)
  --decimal-point CODE    0 to 5: digits behind the point (default 0)
  --rate CODE             0 to 9 or A: 4.7, 7.5, 10, 20, 50, 60, 100, 200,
                          400, 800, 960 Hz (default 4, 50 Hz)
  --full-scale N          0 to 999999, sent as six digits (default 050000)
  --calibration-time MS   time CZ and CL take (default 1000; the tool waits
                          at most 6000 ms)
  --speed BPS             115200, 57600 or 38400: the one speed the unit
                          speaks; a command sent at any other speed is not
                          answered, as a real unit would receive only garbage
                          (default: answers at whatever speed the tool uses)

Adapter:
  --latency MS            each reply reaches the tool MS after the unit sent it,
                          as behind a USB serial adapter's latency timer
                          (default 0); calibrations take their own time on top

Trace:
  --trace FILE            write every line received and sent, with the time in
                          milliseconds since start and who spoke; FILE "-" is
                          standard output

Faults (--fault NAME[,NAME...], may be repeated; any combination):
  silent      never answers
  wrong-id    answers U? with NXR5
  ng-cal      answers CZ and CL with NG (after the calibration time)
  short       sends only the first character of each reply, then nothing
  slow        sends each reply byte by byte, --slow-gap MS apart (default 150)
  late        sends each reply --late-delay MS later (default 300)
  stray       sends the unasked bytes #\r --stray-delay MS after each reply
              (default 0), unless the tool has started its next command
  garbled     puts letters among the digits of the D? reply (05X0X0)
  hang-up     closes its side in the middle of each reply and comes back on a
              new pseudo-terminal, linked under the same COM name, after
              --down-time MS (default 500)

  --reply COMMAND=TEXT    answer COMMAND with TEXT instead (may be repeated); a
                          COMMAND ending in * stands for every command that
                          starts with what comes before it; an empty TEXT means
                          no answer at all. Examples: --reply 'F?=F:'
                          --reply 'DP?=' --reply 'CFG*=NG'

  -h, --help              show this text and stop
      --version           print the version and stop
)";
}

}  // namespace sim
