#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Record.h"

// A calibration certificate: one load calibration of the record with what the record knows
// around it, written out as a PDF page (or pages) to be signed and filed with the unit.
namespace certificate {

enum class Language { Japanese, English };

// One line of the record with its place and bytes.
struct Line {
  std::size_t number = 0;  // 1-based, as the history and the warnings count
  std::string bytes;       // exact, but the LF: what its hash is of
  record::Record record;
};

// Settings known at a moment: from which line, read or written, and when.
struct KnownSettings {
  record::Settings settings;
  record::Operation operation = record::Operation::Read;
  record::TimePoint time{};
  std::size_t line = 0;
};

// The calibration session around a load calibration (see Session.cpp for what one is).
struct Session {
  Line load;                             // the certificate's line
  std::vector<Line> calibrations;        // zero and load of the session, up to `load`
  std::optional<KnownSettings> asFound;  // the last read or write before them
  std::optional<KnownSettings> asLeft;   // the last known at the session's end
};

struct Laboratory {
  std::optional<std::string> name;
  std::optional<std::string> address;
};

struct Certificate {
  std::string number;  // the report's unique number
  std::string hash;    // SHA-256 of the load line's bytes, lowercase hex
  Session session;
  Laboratory laboratory;
  std::optional<std::string> nextDue;  // YYYY-MM-DD
  record::TimePoint issued{};
  std::string issuedBy;  // program and version that printed it
};

// The font the pages are set in: a TrueType file, or one face of a collection.
struct Font {
  std::string file;
  std::optional<unsigned> index;  // face of a .ttc; none for a .ttf
};

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "HOST-SEQ-HASH8", see Number.cpp.
std::string ReportNumber(const Line& load, const std::string& hash);

// The PDF's bytes. Throws Error when the font cannot be loaded or libharu fails.
std::string WritePdf(const Certificate& certificate, Language language, const Font& font);

}  // namespace certificate
