// certificate: a PDF of one load calibration of the record, to be signed and filed.
// LINE is the record's line number as the history's warnings and an editor count it; a
// seq is written seq:N, since old lines have none and the two would otherwise be mixed up.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CertificateFont.h"
#include "Commands.h"
#include "Due.h"
#include "Exit.h"
#include "Find.h"
#include "Language.h"
#include "PathText.h"
#include "RecordFile.h"
#include "RecordLines.h"
#include "SafeSave.h"
#include "Session.h"
#include "Sha256.h"
#include "Station.h"
#include "Store.h"
#include "Version.h"
#include "When.h"

namespace ctl {

namespace {

// Makes the certificate in stages, each of which can end the run: the operand becomes a Wanted,
// Find looks it up in the record, Unfit turns down lines that cannot be certified, and the
// session, hash, report number, laboratory and due date are gathered in one Certificate for
// WritePdf. The PDF is built in memory and saved last, so an earlier refusal writes no output
// file. An unreadable record or settings file ends with kNotRecorded, a failed rendering with
// kUnitFailed, and the other failures with kRefused.
int Refuse(const std::string& message) {
  std::fprintf(stderr, "nxr4ctl: %s\n", message.c_str());
  return kRefused;
}

// Accepts the text only if all of it is digits. "12a" fails because parsing stops before the end,
// "+5" and " 5" because from_chars takes no plus sign or blank, and a number beyond 64 bits
// because ec reports the overflow.
std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// The words carry their article because Unfit sets them straight after "is". The switch has no
// default, so a compiler can warn when an operation is added without words.
const char* OperationWords(record::Operation op) {
  switch (op) {
    case record::Operation::Check:
      return "a connection check";
    case record::Operation::Read:
      return "a settings read";
    case record::Operation::Write:
      return "a settings write";
    case record::Operation::Zero:
      return "a zero calibration";
    case record::Operation::Load:
      return "a load calibration";
  }
  return "another operation";
}

using certificate::Wanted;

std::optional<Wanted> WantedOf(const std::optional<std::string>& text, std::string& why) {
  if (!text) return Wanted{};
  if (text->starts_with("seq:")) {
    // Drops the four characters of "seq:". For a bare "seq:" nothing is left, which Number
    // refuses.
    const auto seq = Number(std::string_view(*text).substr(4));
    if (seq && *seq > 0) return Wanted{Wanted::By::Seq, *seq};
    why = "'" + *text + "' is no seq: seq:N with N a number from 1";
    return std::nullopt;
  }
  const auto number = Number(*text);
  if (number && *number > 0) return Wanted{Wanted::By::Line, *number};
  why = "'" + *text + "' is no line: a line number from 1, or seq:N";
  return std::nullopt;
}

// The refusal's words for a line that is there but no successful load calibration.
std::optional<std::string> Unfit(const record::Record& r, const std::string& name,
                                 const std::string& file) {
  // The kind is checked before success, so a failed settings read is described as a settings read,
  // not as a failed load calibration.
  if (r.operation != record::Operation::Load)
    return name + " of " + file + " is " + OperationWords(r.operation) + ", not a load calibration";
  if (!r.ok)
    return name + " of " + file + " is a load calibration that failed (" + r.message +
           "): there is nothing to certify";
  return std::nullopt;
}

}  // namespace

int RunCertificate(const Invocation& inv) {
  const std::filesystem::path path = record::RecordPath();
  const std::string file = record::PathText(path);
  std::error_code ec;
  // Ends here only when the file is known to be absent. If the check itself fails, ec is set and
  // the reading below is left to report the trouble.
  if (!std::filesystem::exists(path, ec) && !ec)
    return Refuse("nothing recorded yet: " + file + " does not exist");
  std::string why;
  const auto wanted =
      WantedOf(inv.operands.empty() ? std::nullopt : std::optional(inv.operands[0]), why);
  if (!wanted) return Refuse(why);

  // Declared outside the try block because chosen and the session search use its lines later on.
  certificate::Found found;
  try {
    record::RecordLines records(path);
    found = certificate::Find(records, *wanted);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "nxr4ctl: cannot read the record %s: %s\n", file.c_str(),
                 e.code().message().c_str());
    return kNotRecorded;
  }

  if (!found.at) {
    // Each case must return: a new kind of Wanted that fell through would reach *found.at below
    // with no value in it.
    switch (wanted->by) {
      case Wanted::By::LastGood:
        return Refuse(file + " holds no successful load calibration");
      case Wanted::By::Seq:
        return Refuse(file + " has no line of seq " + std::to_string(wanted->n));
      case Wanted::By::Line:
        if (found.notRecord)
          return Refuse("line " + std::to_string(wanted->n) + " of " + file + " is no record (" +
                        *found.notRecord + ")");
        return Refuse(file + " has no line " + std::to_string(wanted->n) + " (it has " +
                      std::to_string(found.lastLine) + ")");
    }
  }
  // A reference into found.lines, so found must stay unchanged while it is in use.
  const certificate::Line& chosen = found.lines[*found.at];
  // Names the line the way the user asked for it. Without an operand, the line number comes from
  // the line that was found.
  const std::string name = wanted->by == Wanted::By::Seq
                               ? "the line of seq " + std::to_string(wanted->n)
                               : "line " + std::to_string(chosen.number);
  if (const auto unfit = Unfit(chosen.record, name, file)) return Refuse(*unfit);

  const auto font = certificate::SystemFont();
  if (!font)
    return Refuse("no font for the certificate: " + certificate::FontsLookedFor() + " is missing");

  certificate::Certificate c;
  // The search gets all the lines found, not just the chosen one. load then refers into c.session,
  // which must not be assigned again afterwards.
  c.session = certificate::FindSession(found.lines, *found.at);
  const certificate::Line& load = c.session.load;
  // The hash is taken over the line's own bytes and has to come first, since the report number is
  // made from it.
  c.hash = record::LineHash(load.bytes);
  c.number = certificate::ReportNumber(load, c.hash);
  // The laboratory and the unit's interval; a file that says something it cannot mean
  // would put a wrong due date on paper.
  standards::Station station;
  try {
    station = standards::ReadStation(standards::SettingsPath());
  } catch (const standards::FileError& e) {
    std::fprintf(stderr, "nxr4ctl: %s\n", e.what());
    return kNotRecorded;
  }
  c.laboratory = {station.laboratoryName, station.laboratoryAddress};
  // Without a due date, nextDue is left as it was constructed.
  if (const auto due = standards::NextDue(load.record, station))
    c.nextDue = standards::FormatDate(*due);
  c.issued = record::Now();
  c.issuedBy = std::string("nxr4ctl ") + nxr4::kVersion;

  // A given language wins over the user's own preference; any value but "en" selects Japanese
  // here.
  const bool english = inv.lang ? *inv.lang == "en" : language::UserWantsEnglish();
  const auto language = english ? certificate::Language::English : certificate::Language::Japanese;
  std::string pdf;
  try {
    pdf = certificate::WritePdf(c, language, *font);
  } catch (const certificate::Error& e) {
    std::fprintf(stderr, "nxr4ctl: cannot make the certificate: %s\n", e.what());
    return kUnitFailed;
  }
  // The default name has no directory, so the file lands in the current one.
  const std::string out = inv.out ? *inv.out : "certificate-" + c.number + ".pdf";
  if (const auto failure = files::SaveWhole(out, pdf))
    return Refuse("cannot write " + out + ": " + *failure);
  // The temporary string for the seq lives until the whole call ends, so its c_str() is still
  // valid while printf runs.
  std::printf("certificate %s: line %zu%s of %s, written to %s\n", c.number.c_str(), load.number,
              load.record.seq ? (" (seq " + std::to_string(*load.record.seq) + ")").c_str() : "",
              file.c_str(), out.c_str());
  return kDone;
}

}  // namespace ctl
