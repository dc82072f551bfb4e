// reference: the station's register of test weights, added to, listed and removed from.
#include <iostream>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "Exit.h"
#include "History.h"
#include "PathText.h"
#include "References.h"
#include "StandardsOutput.h"
#include "TerminalText.h"

namespace ctl {

namespace {

namespace fs = std::filesystem;
using standards::Weight;

// Keeps the register of test weights by reading it whole, changing the list in memory and saving
// it whole again. Add and Remove make their checks before saving, so a refused command leaves the
// register as it was; List only reads. Each action returns an exit code, and a FileError from any
// of them is turned into kNotRecorded by RunReference.
int Add(const Invocation& inv, const fs::path& file) {
  Weight w;
  // The operand and the three options are read without a test, so they must be present by the time
  // this runs.
  w.id = inv.operands[1];
  w.certificate = *inv.certificate;
  w.due = *inv.dueDate;
  // The checks form a chain in which the first problem stops the rest, so the user gets one
  // message at a time.
  std::optional<std::string> problem = standards::IdProblem(w.id);
  if (!problem) problem = standards::CertificateProblem(w.certificate);
  if (!problem) {
    // What gets stored is the text MassText returns, not what was typed.
    if (const auto mass = standards::MassText(*inv.mass))
      w.mass = *mass;
    else
      problem = "the mass '" + *inv.mass + "' is no mass such as 20 kg, 500 g or 0.5 kg";
  }
  if (!problem) problem = standards::DueProblem(w.due);
  if (problem) return Complain(kRefused, "reference add: " + *problem);

  std::vector<Weight> weights = standards::ReadReferences(file);
  // Keeps ids unique among added weights. An existing weight is not overwritten; replacing it
  // takes a remove first.
  if (standards::FindWeight(weights, w.id) != nullptr)
    return Complain(kRefused, "reference add: " + w.id + " is in the register " +
                                  record::PathText(file) + " already; remove it first");
  weights.push_back(w);
  standards::SaveReferences(file, weights);
  std::cout << "added " << w.id << " to " << record::PathText(file) << ": " << w.mass
            << ", certificate " << w.certificate << ", due " << w.due << '\n';
  // A weight already past its date is still registered, with a warning after saving, and the
  // command counts as done.
  if (!standards::InDate(w, standards::Today()))
    Complain(kDone, "warning: " + w.id + " was due on " + w.due +
                        ": load calibrations will refuse it until it is registered anew");
  return kDone;
}

int Remove(const Invocation& inv, const fs::path& file) {
  const std::string& id = inv.operands[1];
  std::vector<Weight> weights = standards::ReadReferences(file);
  // The size before and after tells whether anything matched. If nothing did, the function returns
  // without saving.
  const auto before = weights.size();
  // Compares ids exactly, including upper and lower case, and would drop several entries if they
  // shared the id.
  std::erase_if(weights, [&](const Weight& w) { return w.id == id; });
  if (weights.size() == before)
    return Complain(kRefused, "reference remove: '" + id + "' is not in the register " +
                                  record::PathText(file));
  standards::SaveReferences(file, weights);
  std::cout << "removed " << id << " from " << record::PathText(file) << '\n';
  return kDone;
}

int List(const Invocation& inv, const fs::path& file) {
  const std::vector<Weight> weights = standards::ReadReferences(file);
  // Taken once, so all weights are judged by the same day even if midnight passes during the
  // listing.
  const standards::Date today = standards::Today();
  if (inv.json) {
    std::vector<nlohmann::json> list;
    for (const Weight& w : weights)
      list.push_back({{"id", w.id},
                      {"certificate", w.certificate},
                      {"mass", w.mass},
                      {"due", w.due},
                      {"in_date", standards::InDate(w, today)}});
    WriteJsonLines(std::cout, list);
  } else if (inv.csv) {
    std::cout << "id,certificate,mass,due,in_date\r\n";
    // The certificate is free text, so it goes through SpreadsheetText first and is quoted by
    // CsvField afterwards.
    for (const Weight& w : weights)
      std::cout << record::CsvField(w.id) << ','
                << record::CsvField(record::SpreadsheetText(w.certificate)) << ','
                << record::CsvField(w.mass) << ',' << w.due << ','
                << (standards::InDate(w, today) ? "yes" : "no") << "\r\n";
  } else {
    // An empty register is no error: the notice is followed by a table that has only its heading.
    if (weights.empty())
      Complain(kDone, "the register " + record::PathText(file) + " holds no weights");
    std::vector<std::vector<std::string>> rows{{"id", "mass", "due", "state", "certificate"}};
    for (const Weight& w : weights)
      rows.push_back({w.id, w.mass, w.due, standards::InDate(w, today) ? "in date" : "OUT OF DATE",
                      record::TerminalText(w.certificate)});
    WriteColumns(std::cout, rows);
  }
  return kDone;
}

}  // namespace

int RunReference(const Invocation& inv) {
  const fs::path file = standards::ReferencesPath();
  try {
    // The first operand must be there. Whatever is neither "add" nor "remove" ends up as a
    // listing, so other words have to be turned down before this point.
    const std::string& action = inv.operands[0];
    if (action == "add") return Add(inv, file);
    if (action == "remove") return Remove(inv, file);
    return List(inv, file);
  } catch (const standards::FileError& e) {
    return Complain(kNotRecorded, e.what());
  }
}

}  // namespace ctl
