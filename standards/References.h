#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Date.h"
#include "Record.h"
#include "Store.h"

// The station's register of reference (test) weights: which may be used for a load
// calibration, with the certificate that makes each traceable and the day it is due for
// its own calibration. references.json in the config folder:
//   {"weights": [{"id": "W20", "certificate": "JCSS 0123", "mass": "20 kg",
//                 "due": "2026-03-31"}, ...]}
namespace standards {

using Weight = record::Weight;

std::filesystem::path ReferencesPath();  // ConfigFolder()/references.json

// Why a value cannot be registered, in words; none when it can.
// An id: 1 to 32 ASCII letters, digits and "-_.", starting with a letter or a digit.
std::optional<std::string> IdProblem(std::string_view id);
// A certificate: 1 to 200 characters of UTF-8, no control characters.
std::optional<std::string> CertificateProblem(std::string_view certificate);
// A due date: YYYY-MM-DD.
std::optional<std::string> DueProblem(std::string_view due);

// A mass as the register keeps it: a number above zero with at most 6 decimals, and a unit
// of mg, g, kg or t, one blank between ("20 kg", "500 g", "0.5 kg"; "20kg" is taken as
// "20 kg"). None when the text is no such mass.
std::optional<std::string> MassText(std::string_view text);

// The weights in the file, by id; none when there is no file. Throws FileError when it
// cannot be read or an entry is not one of ours.
std::vector<Weight> ReadReferences(const std::filesystem::path& file);
// Replaces the file with these weights, whole. Throws FileError.
void SaveReferences(const std::filesystem::path& file, std::vector<Weight> weights);

const Weight* FindWeight(const std::vector<Weight>& weights, std::string_view id);

// Whether a weight due on that day may still be used then: through its due day.
bool InDate(const Weight& weight, Date today);

}  // namespace standards
