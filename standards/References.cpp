/*
 * Reads, checks and writes the register of weights. The checks return a sentence on what is wrong,
 * or none, so they can serve for values being entered as well as for file entries; WeightAt turns
 * the first such sentence into a FileError naming the file and the entry. One bad or repeated
 * entry fails the entire read, so a caller never gets a partial list.
 */
#include "References.h"

#include <algorithm>

#include "ConfigFolder.h"

namespace standards {

namespace {

using Json = nlohmann::json;

// Plain ranges instead of isalnum, whose answer depends on the locale and which is undefined for
// negative char values.
bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Built in place: GCC 12 at -O3 takes "'" + std::string for an overlapping copy.
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.push_back('\'');
  quoted.append(text);
  quoted.push_back('\'');
  return quoted;
}

// The index counts from 0 but the message from 1, so the first entry is reported as "weight 1".
Weight WeightAt(const std::filesystem::path& file, const Json& item, std::size_t index) {
  const std::string at = "weight " + std::to_string(index + 1);
  if (!item.is_object()) throw FileError(Where(file, at + " is not a JSON object"));
  Weight w;
  // Pairs each JSON key with the field it fills; all four must be present as text before their
  // contents are checked.
  for (const auto& [key, field] : {std::pair<const char*, std::string*>{"id", &w.id},
                                   {"certificate", &w.certificate},
                                   {"mass", &w.mass},
                                   {"due", &w.due}}) {
    const auto found = item.find(key);
    if (found == item.end() || !found->is_string())
      throw FileError(Where(file, at + " has no text \"" + key + "\""));
    *field = found->get<std::string>();
  }
  std::optional<std::string> problem = IdProblem(w.id);
  if (!problem) problem = CertificateProblem(w.certificate);
  // The stored mass must already be in the form MassText returns. "20kg" is a valid mass but comes
  // back as "20 kg", so it is refused here; a text that is no mass gives none, which also compares
  // unequal.
  if (!problem && MassText(w.mass) != w.mass) problem = "mass " + Quoted(w.mass) + " is no mass";
  if (!problem) problem = DueProblem(w.due);
  if (problem) throw FileError(Where(file, at + ": " + *problem));
  return w;
}

}  // namespace

std::filesystem::path ReferencesPath() {
  return ConfigFolder() / "references.json";
}

std::optional<std::string> IdProblem(std::string_view id) {
  if (id.empty()) return "the id is empty";
  if (id.size() > 32) return "the id " + Quoted(id) + " is longer than 32 characters";
  if (!IsAsciiAlnum(id.front()))
    return "the id " + Quoted(id) + " does not start with a letter or a digit";
  for (const char c : id) {
    if (!IsAsciiAlnum(c) && c != '-' && c != '_' && c != '.')
      return "the id " + Quoted(id) + " has a character other than letters, digits and -_.";
  }
  return std::nullopt;
}

std::optional<std::string> CertificateProblem(std::string_view certificate) {
  if (certificate.empty()) return "the certificate is empty";
  std::size_t characters = 0;
  for (const char c : certificate) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "the certificate has a control character";
    // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are
    // skipped. A letter stored as C3 A9 adds one, for its first byte.
    if ((byte & 0xC0) != 0x80) ++characters;
  }
  if (characters > 200) return "the certificate is longer than 200 characters";
  try {
    (void)Json(std::string(certificate)).dump();  // refuses what is no UTF-8
  } catch (const Json::type_error&) {
    return "the certificate is not UTF-8";
  }
  return std::nullopt;
}

std::optional<std::string> DueProblem(std::string_view due) {
  if (ParseDate(due)) return std::nullopt;
  return "the due date " + Quoted(due) + " is no date such as 2026-03-31";
}

// Scans digits, an optional fraction, an optional blank and the unit. "0.5kg" has one whole digit
// and one decimal, number is "0.5", unit is "kg", and the result is "0.5 kg". The digits are
// copied as typed, never converted, so "20.0 kg" keeps its trailing zero.
std::optional<std::string> MassText(std::string_view text) {
  std::size_t i = 0;
  std::size_t whole = 0, decimals = 0;
  bool nonZero = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    nonZero = nonZero || text[i] != '0';
    ++whole;
    ++i;
  }
  // At least one digit must precede the point, so ".5 kg" is refused.
  if (whole == 0 || whole > 9) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      nonZero = nonZero || text[i] != '0';
      ++decimals;
      ++i;
    }
    if (decimals == 0 || decimals > 6) return std::nullopt;
  }
  if (!nonZero) return std::nullopt;
  const std::string_view number = text.substr(0, i);
  // Skips a single blank; with two, the second stays in the unit and the text is refused.
  if (i < text.size() && text[i] == ' ') ++i;
  const std::string_view unit = text.substr(i);
  if (unit != "mg" && unit != "g" && unit != "kg" && unit != "t") return std::nullopt;
  return std::string(number) + " " + std::string(unit);
}

std::vector<Weight> ReadReferences(const std::filesystem::path& file) {
  const Json object = LoadObject(file);
  std::vector<Weight> weights;
  const auto list = object.find("weights");
  if (list == object.end()) return weights;
  if (!list->is_array()) throw FileError(Where(file, "\"weights\" is not a JSON array"));
  for (std::size_t i = 0; i < list->size(); ++i) {
    Weight w = WeightAt(file, (*list)[i], i);
    // Compared with the entries accepted so far, so the second of two equal ids is the one that
    // raises the error.
    if (FindWeight(weights, w.id) != nullptr)
      throw FileError(Where(file, "the id " + Quoted(w.id) + " is there twice"));
    weights.push_back(std::move(w));
  }
  return weights;
}

// Expects weights that pass the checks in WeightAt and have distinct ids, since ReadReferences
// throws on a file that breaks either rule. The list is taken by value so that sorting leaves the
// caller's order alone.
void SaveReferences(const std::filesystem::path& file, std::vector<Weight> weights) {
  std::sort(weights.begin(), weights.end(),
            [](const Weight& a, const Weight& b) { return a.id < b.id; });
  Json list = Json::array();
  for (const Weight& w : weights)
    list.push_back(
        {{"id", w.id}, {"certificate", w.certificate}, {"mass", w.mass}, {"due", w.due}});
  // What else the file holds stays.
  Json object = LoadObject(file);
  object["weights"] = std::move(list);
  SaveObject(file, object);
}

// The pointer refers into the given vector and is valid until that vector is changed or destroyed.
const Weight* FindWeight(const std::vector<Weight>& weights, std::string_view id) {
  for (const Weight& w : weights)
    if (w.id == id) return &w;
  return nullptr;
}

// A due date that does not parse counts as out of date. With due 2026-03-31, March 31 passes and
// April 1 does not.
bool InDate(const Weight& weight, Date today) {
  const std::optional<Date> due = ParseDate(weight.due);
  return due && today <= *due;
}

}  // namespace standards
