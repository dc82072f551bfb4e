// verify: every link of the record's chain checked, for an auditor or a nightly script.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "Central.h"
#include "Commands.h"
#include "Exit.h"
#include "PathText.h"
#include "RecordFile.h"
#include "Verify.h"

namespace ctl {

namespace {

using Json = nlohmann::json;

std::string Place(std::size_t line, std::optional<std::int64_t> seq) {
  std::string text = "line " + std::to_string(line);
  if (seq) text += " (seq " + std::to_string(*seq) + ")";
  return text;
}

// These words are the "kind" a --json reader sees, so changing one changes the output scripts
// parse. The empty string is met only by a value outside the three kinds.
const char* KindName(record::Unlinked::Kind kind) {
  switch (kind) {
    case record::Unlinked::Torn:
      return "torn";
    case record::Unlinked::Older:
      return "older";
    case record::Unlinked::Foreign:
      return "foreign";
  }
  return "";
}

// Joins the place, what the line is, and whether the line after it holds its hash. A line not held
// is described as the last one, because only a following line can hold its hash.
std::string NoteText(const record::Unlinked& u) {
  std::string what;
  switch (u.kind) {
    case record::Unlinked::Torn:
      what = "torn by a crash (cut short while it was written)";
      break;
    case record::Unlinked::Older:
      what = "a record without seq, written by a version from before the chain";
      break;
    case record::Unlinked::Foreign:
      what = "not a record of nxr4cal or nxr4ctl";
      break;
  }
  return Place(u.line, u.seq) + ": " + what +
         (u.held ? u.kind == record::Unlinked::Torn
                       ? "; the line after it holds its hash, so it is as the crash left it"
                       : "; the line after it holds its hash"
                 : "; the last line: the next line recorded will hold its hash");
}

Json VerdictJson(const std::string& file, const record::Verdict& v,
                 const std::optional<record::Head>& expected) {
  Json unlinked = Json::array();
  for (const record::Unlinked& u : v.unlinked)
    unlinked.push_back(
        {{"line", u.line}, {"seq", u.seq}, {"kind", KindName(u.kind)}, {"held", u.held}});
  // Every key is present in every verdict, with null where there is nothing to tell, so a script
  // can look one up without testing for it first. "break" and "expected_head" start as null and
  // are replaced below when they apply.
  Json object{
      {"file", file},
      {"result", v.Intact() ? "intact" : "broken"},
      {"lines", v.lines},
      {"before_chain", v.beforeChain},
      {"chain_begins", v.begins ? Json(*v.begins) : Json()},
      {"head", v.head ? Json(v.head->Text()) : Json()},
      {"head_line", v.head ? Json(v.headLine) : Json()},
      {"unlinked", unlinked},
      {"unlinked_count", v.unlinkedCount},
      {"break", Json()},
      {"expected_head", Json()},
  };
  if (v.broken) {
    object["break"] = {{"line", v.broken->line},
                       {"seq", v.broken->seq ? Json(*v.broken->seq) : Json()},
                       {"what", v.broken->what}};
  }
  // The line stays null when the expected head was not found, which tells that case apart from no
  // head having been asked for.
  if (expected) {
    object["expected_head"] = {{"head", expected->Text()},
                               {"line", v.expectedAt ? Json(*v.expectedAt) : Json()}};
  }
  return object;
}

// Collects the whole text first and writes it with one call. The line counts, the start of the
// chain and the notes are printed for a broken chain too; the head lines are not.
void WriteText(const std::string& file, const record::Verdict& v,
               const std::optional<record::Head>& expected) {
  std::string out;
  if (v.broken) {
    out += "broken: " + file + "\n";
    out += "first break: " + Place(v.broken->line, v.broken->seq) + ": " + v.broken->what + "\n";
  } else {
    out += "intact: " + file + "\n";
  }
  out += "lines: " + std::to_string(v.lines);
  // With 10 lines, 3 of them before the chain, this gives "lines: 10, 3 of them from before the
  // chain". An empty record gets the bare "lines: 0".
  if (v.beforeChain > 0 && v.begins)
    out += ", " + std::to_string(v.beforeChain) + " of them from before the chain";
  else if (v.lines > 0 && !v.begins)
    out += ", all from before the chain";
  out += "\n";
  out += v.begins ? "chain: begins at line " + std::to_string(*v.begins) + "\n"
                  : std::string("chain: none yet; the next line recorded begins it\n");
  // A head is offered for keeping only when the chain is intact; the JSON form gives it whenever
  // the verdict has one.
  if (v.Intact()) {
    out += v.head ? "head: " + v.head->Text() + " (line " + std::to_string(v.headLine) +
                        "); keep it to check later with --expect-head\n"
                  : std::string("head: none\n");
    if (expected) {
      const std::size_t added = v.lines - *v.expectedAt;
      out += "expected head: " + expected->Text() + " is line " + std::to_string(*v.expectedAt) +
             (added == 0 ? ", the last" : "; " + std::to_string(added) + " lines follow it") + "\n";
    }
  }
  for (const record::Unlinked& u : v.unlinked) out += "note: " + NoteText(u) + "\n";
  // The list can hold fewer entries than were counted: with 25 counted and 20 listed, the last
  // note speaks of 5 more.
  if (v.unlinkedCount > v.unlinked.size())
    out += "note: " + std::to_string(v.unlinkedCount - v.unlinked.size()) +
           " more lines without seq within the chain\n";
  std::fputs(out.c_str(), stdout);
}

// The message goes to standard error in either mode; with --json an object follows on standard
// output, so a script reading that still gets a result.
int Unreadable(const std::string& file, const std::string& cause, bool json) {
  std::fprintf(stderr, "nxr4ctl: cannot read the record %s: %s\n", file.c_str(), cause.c_str());
  if (json) {
    const Json object{{"file", file}, {"result", "unreadable"}, {"error", cause}};
    // The replace handler puts U+FFFD where a path or message is not valid UTF-8; the default
    // handler would throw instead.
    std::printf("%s\n", object.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
  }
  return kNotRecorded;
}

}  // namespace

int RunVerify(const Invocation& inv) {
  if (inv.central) return RunCentralVerify(inv);
  std::optional<record::Head> expected;
  if (inv.expectHead) {
    // Parsed before the record is touched, so a mistyped head ends with status 2 and is not taken
    // for a broken chain.
    expected = record::ParseHead(*inv.expectHead);
    if (!expected) {
      std::fprintf(stderr,
                   "nxr4ctl: --expect-head: '%s' is no head such as 12:<64 hex digits>, as "
                   "verify prints it\nTry 'nxr4ctl --help'.\n",
                   inv.expectHead->c_str());
      return kRefused;
    }
  }
  const std::filesystem::path path = record::RecordPath();
  const std::string file = record::PathText(path);
  std::optional<record::Verdict> verdict;
  try {
    // Failure comes back in two ways: an exception for a file that could not be read, an empty
    // result for one that does not exist. Both end in Unreadable with status 4.
    verdict = record::VerifyFile(path, expected);
  } catch (const std::system_error& e) {
    return Unreadable(file, e.code().message(), inv.json);
  }
  if (!verdict) return Unreadable(file, "there is no such file", inv.json);
  if (inv.json) {
    const Json object = VerdictJson(file, *verdict, expected);
    std::printf("%s\n", object.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
  } else {
    WriteText(file, *verdict, expected);
  }
  std::fflush(stdout);
  return verdict->Intact() ? kDone : kBroken;
}

}  // namespace ctl
