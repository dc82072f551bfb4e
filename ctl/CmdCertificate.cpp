// certificate: a PDF of one load calibration of the record, to be signed and filed.
// LINE is the record's line number as the history's warnings and an editor count it; a
// seq is written seq:N, since old lines have none and the two would otherwise be mixed up.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CertificateFont.h"
#include "CertificateStation.h"
#include "Commands.h"
#include "Exit.h"
#include "Language.h"
#include "LineHash.h"
#include "PathText.h"
#include "Reader.h"
#include "RecordFile.h"
#include "SafeSave.h"
#include "Session.h"
#include "Version.h"
#include "When.h"

namespace ctl {

namespace {

int Refuse(const std::string& message) {
  std::fprintf(stderr, "nxr4ctl: %s\n", message.c_str());
  return kRefused;
}

std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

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

// Where the wanted line is in lines; the refusal's words otherwise.
std::optional<std::size_t> Choose(const std::vector<certificate::Line>& lines,
                                  const record::Records& read, const std::string& file,
                                  const std::optional<std::string>& wanted, std::string& why) {
  auto usable = [](const certificate::Line& l) {
    return l.record.operation == record::Operation::Load && l.record.ok;
  };
  if (!wanted) {
    for (std::size_t i = lines.size(); i-- > 0;)
      if (usable(lines[i])) return i;
    why = file + " holds no successful load calibration";
    return std::nullopt;
  }
  std::optional<std::size_t> at;
  std::string name;
  if (wanted->starts_with("seq:")) {
    const auto seq = Number(std::string_view(*wanted).substr(4));
    if (!seq || *seq == 0) {
      why = "'" + *wanted + "' is no seq: seq:N with N a number from 1";
      return std::nullopt;
    }
    name = "the line of seq " + std::to_string(*seq);
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].seq && static_cast<std::uint64_t>(*lines[i].seq) == *seq) at = i;
    if (!at) {
      why = file + " has no line of seq " + std::to_string(*seq);
      return std::nullopt;
    }
  } else {
    const auto number = Number(*wanted);
    if (!number || *number == 0) {
      why = "'" + *wanted + "' is no line: a line number from 1, or seq:N";
      return std::nullopt;
    }
    name = "line " + std::to_string(*number);
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].number == *number) at = i;
    if (!at) {
      for (const record::Skipped& s : read.skipped) {
        if (s.line == *number) {
          why = "line " + std::to_string(*number) + " of " + file + " is no record (" + s.why + ")";
          return std::nullopt;
        }
      }
      std::size_t count = lines.empty() ? 0 : lines.back().number;
      for (const record::Skipped& s : read.skipped) count = std::max(count, s.line);
      why = file + " has no line " + std::to_string(*number) + " (it has " + std::to_string(count) +
            ")";
      return std::nullopt;
    }
  }
  const record::Record& r = lines[*at].record;
  if (r.operation != record::Operation::Load) {
    why = name + " of " + file + " is " + OperationWords(r.operation) + ", not a load calibration";
    return std::nullopt;
  }
  if (!r.ok) {
    why = name + " of " + file + " is a load calibration that failed (" + r.message +
          "): there is nothing to certify";
    return std::nullopt;
  }
  return at;
}

}  // namespace

int RunCertificate(const Invocation& inv) {
  const std::filesystem::path path = record::RecordPath();
  const std::string file = record::PathText(path);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !ec)
    return Refuse("nothing recorded yet: " + file + " does not exist");
  record::Records read;
  try {
    read = record::ReadRecords(path);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "nxr4ctl: cannot read the record %s: %s\n", file.c_str(),
                 e.code().message().c_str());
    return kNotRecorded;
  }
  std::vector<certificate::Line> lines;
  lines.reserve(read.entries.size());
  for (const record::Entry& e : read.entries)
    lines.push_back(certificate::LineOf(e.line, std::string(e.text), e.record));

  std::string why;
  const std::optional<std::string> wanted =
      inv.operands.empty() ? std::nullopt : std::optional(inv.operands[0]);
  const auto at = Choose(lines, read, file, wanted, why);
  if (!at) return Refuse(why);

  const auto font = certificate::SystemFont();
  if (!font)
    return Refuse("no font for the certificate: " + certificate::FontsLookedFor() + " is missing");

  certificate::Certificate c;
  c.session = certificate::FindSession(lines, *at);
  const certificate::Line& load = c.session.load;
  c.hash = certificate::LineHash(load.text);
  c.number = certificate::ReportNumber(load, c.hash);
  const std::string unitKey =
      load.asset ? *load.asset
                 : load.record.identifier.value_or("") + "/" + load.record.detail.value_or("");
  std::string warning;
  const StationFacts station = ReadStation(unitKey, warning);
  if (!warning.empty()) std::fprintf(stderr, "nxr4ctl: %s\n", warning.c_str());
  c.laboratory = station.laboratory;
  c.nextDue = certificate::LocalDatePlus(load.record.time, station.intervalDays);
  c.issued = record::Now();
  c.issuedBy = std::string("nxr4ctl ") + nxr4::kVersion;

  const bool english = inv.lang ? *inv.lang == "en" : language::UserWantsEnglish();
  std::string pdf;
  try {
    pdf = certificate::WritePdf(
        c, english ? certificate::Language::English : certificate::Language::Japanese, *font);
  } catch (const certificate::Error& e) {
    std::fprintf(stderr, "nxr4ctl: cannot make the certificate: %s\n", e.what());
    return kUnitFailed;
  }
  const std::string out = inv.out ? *inv.out : "certificate-" + c.number + ".pdf";
  if (const auto failure = SaveWhole(out, pdf))
    return Refuse("cannot write " + out + ": " + *failure);
  std::printf("certificate %s: line %zu%s of %s, written to %s\n", c.number.c_str(), load.number,
              load.seq ? (" (seq " + std::to_string(*load.seq) + ")").c_str() : "", file.c_str(),
              out.c_str());
  return kDone;
}

}  // namespace ctl
