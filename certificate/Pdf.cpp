// The certificate's pages with libharu: one TrueType font, embedded as a subset, through
// libharu's UTF-8 encoder, so that the Japanese text is both shown and extractable.
#include <hpdf.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Certificate.h"
#include "Texts.h"
#include "When.h"

namespace certificate {

namespace {

constexpr float kLeft = 50;
constexpr float kRight = 545;  // A4 is 595 x 842 points
constexpr float kTop = 800;
// The lowest footer line stands at 64 - 44 = 20 points, so the body must stay above this for
// Footers to have its space.
constexpr float kBottom = 64;  // room for the footer below
constexpr float kLabelWidth = 150;
constexpr float kBody = 9;
constexpr float kLeading = 12;

// Frees the document on every way out of WritePdf, its exceptions included; pages and fonts belong
// to the document and are not freed one by one.
struct DocFree {
  void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using Doc = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocFree>;

// libharu reports through a callback that must return; the first error is kept and the
// document checked after each step that can fail.
struct Failure {
  HPDF_STATUS error = HPDF_OK;
  HPDF_STATUS detail = HPDF_OK;
};

// Must not throw, as it is called from C code. Later errors are often only consequences, so they
// do not replace the first.
void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
  auto* failure = static_cast<Failure*>(data);
  if (failure->error == HPDF_OK) *failure = Failure{error, detail};
}

std::string Hex(HPDF_STATUS status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(status));
  return text;
}

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
bool StartsCharacter(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Sets the certificate from top to bottom. y_ is the upper edge of the free space on page_, and
// since PDF coordinates grow upwards, each block subtracts what it uses. A block calls Need for
// its whole height before it draws, so that it is not split between pages; Text, Width and the
// line methods leave y_ alone.
class Writer {
 public:
  Writer(HPDF_Doc doc, HPDF_Font font) : doc_(doc), font_(font) { NewPage(); }

  // libharu measures with the page's current font and size, so they are set first, and the page is
  // left with them.
  float Width(const std::string& text, float size) {
    HPDF_Page_SetFontAndSize(page_, font_, size);
    return HPDF_Page_TextWidth(page_, text.c_str());
  }

  // y is the baseline, not the upper edge, which is why callers subtract about the font size from
  // y_. The fill goes back to black for whatever is drawn next.
  void Text(float x, float y, const std::string& text, float size, float gray = 0) {
    HPDF_Page_SetGrayFill(page_, gray);
    HPDF_Page_BeginText(page_);
    HPDF_Page_SetFontAndSize(page_, font_, size);
    HPDF_Page_TextOut(page_, x, y, text.c_str());
    HPDF_Page_EndText(page_);
    HPDF_Page_SetGrayFill(page_, 0);
  }

  // The text in lines no wider than width: broken at a space where the line has one,
  // else between characters (Japanese has no spaces).
  std::vector<std::string> Wrap(const std::string& text, float width, float size) {
    if (Width(text, size) <= width) return {text};  // most do: one measure, not one a letter
    std::vector<std::string> lines;
    std::string line;
    std::size_t lastSpace = std::string::npos;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t next = i + 1;
      while (next < text.size() && !StartsCharacter(text[next])) ++next;
      std::string longer = line + text.substr(i, next - i);
      // An empty line is never broken, so a single character wider than the space still gets a
      // line and the loop moves on.
      if (!line.empty() && Width(longer, size) > width) {
        // The space itself is dropped at the break. With "ab cd" too wide at the d, line is "ab c"
        // and lastSpace 2: "ab" is stored and "cd" carried on.
        if (lastSpace != std::string::npos && lastSpace > 0) {
          lines.push_back(line.substr(0, lastSpace));
          line = line.substr(lastSpace + 1) + text.substr(i, next - i);
        } else {
          lines.push_back(line);
          line = text.substr(i, next - i);
        }
        // The position belonged to the line just stored. What was carried over lay after its last
        // space, so it holds none, except a space added just now, which is noted below.
        lastSpace = std::string::npos;
      } else {
        line = std::move(longer);
      }
      if (text[i] == ' ') lastSpace = line.size() - 1;
      i = next;
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
  }

  // A block that ends exactly on kBottom still fits.
  void Need(float height) {
    if (y_ - height < kBottom) NewPage();
  }

  void Title(const std::string& title) {
    Text(kLeft, y_ - 20, title, 20);
    y_ -= 34;
  }

  void Heading(const std::string& heading) {
    // A heading uses 5 + 14 + 4 = 23 of these 36 points; the 13 left hold one row of 12, so a
    // heading is not left alone at the foot of a page.
    Need(kLeading * 3);
    y_ -= 5;
    Text(kLeft, y_ - 11, heading, 11);
    y_ -= 14;
    Rule(y_, 0.6f);
    y_ -= 4;
  }

  void Row(const std::string& label, const std::string& value, float gray = 0) {
    // The value has 545 - 50 - 150 = 345 points of width. Only the value is wrapped; a label has
    // to fit its column as it is.
    const auto lines = Wrap(value, kRight - kLeft - kLabelWidth, kBody);
    Need(kLeading * static_cast<float>(lines.size()));
    Text(kLeft + 4, y_ - kBody - 1, label, kBody, 0.3f);
    for (const std::string& line : lines) {
      Text(kLeft + kLabelWidth, y_ - kBody - 1, line, kBody, gray);
      y_ -= kLeading;
    }
  }

  // One row of a table of columns that start at the given offsets from the left margin.
  void Cells(const std::vector<float>& at, const std::vector<std::string>& cells,
             bool head = false) {
    Need(kLeading);
    // Stops at the shorter of the two lists, so a row with fewer cells leaves its last columns
    // blank. Cells are not wrapped: a long one would run into the next column.
    for (std::size_t i = 0; i < cells.size() && i < at.size(); ++i)
      Text(kLeft + 4 + at[i], y_ - kBody - 1, cells[i], kBody, head ? 0.3f : 0);
    y_ -= kLeading;
    if (head) {
      Rule(y_ + 0.5f, 0.3f);  // below the descenders
      y_ -= 1.5f;
    }
  }

  // A framed space left empty for the laboratory, its label inside.
  void Space(const std::string& label, const std::string& note, float height) {
    Need(height + 6);
    y_ -= 3;
    HPDF_Page_SetLineWidth(page_, 0.6f);
    HPDF_Page_SetDash(page_, kDash, 1, 0);
    HPDF_Page_Rectangle(page_, kLeft, y_ - height, kRight - kLeft, height);
    HPDF_Page_Stroke(page_);
    // The dash pattern is part of the page's state; without this the rules and frames that follow
    // would be dashed too.
    HPDF_Page_SetDash(page_, nullptr, 0, 0);
    Text(kLeft + 4, y_ - kBody - 3, label, kBody, 0.3f);
    Text(kLeft + kLabelWidth, y_ - kBody - 3, note, kBody, 0.5f);
    y_ -= height + 3;
  }

  // Two signature blocks side by side.
  void Signatures(const Texts& t) {
    const float height = 50;
    Need(height + 12);
    y_ -= 10;
    // Two blocks of (495 - 12) / 2 = 241.5 points with 12 between them: the second starts at 303.5
    // and ends on the right margin.
    const float half = (kRight - kLeft - 12) / 2;
    for (int i = 0; i < 2; ++i) {
      const float x = kLeft + static_cast<float>(i) * (half + 12);
      HPDF_Page_SetLineWidth(page_, 0.6f);
      HPDF_Page_Rectangle(page_, x, y_ - height, half, height);
      HPDF_Page_Stroke(page_);
      Text(x + 4, y_ - kBody - 3, i == 0 ? t.performedBy : t.approvedBy, kBody, 0.3f);
      Text(x + 4, y_ - 29, std::string(t.signature) + ":", kBody, 0.3f);
      Text(x + 4, y_ - 45, std::string(t.date) + ":", kBody, 0.3f);
      Line(x + 60, y_ - 31, x + half - 8);
      Line(x + 60, y_ - 47, x + half - 8);
    }
    y_ -= height;
  }

  void End(const std::string& mark) {
    Need(kLeading * 2);
    y_ -= kLeading * 0.8f;
    const float width = Width(mark, kBody + 1);
    Text((kLeft + kRight - width) / 2, y_ - kBody, mark, kBody + 1);
    y_ -= kLeading;
  }

  // The number and page n of m on every page, once all pages are there.
  void Footers(const Texts& t, const std::string& number, const std::string& issued) {
    // The page count is final only when the body is laid out, so this must come last. It moves
    // page_ through the pages and leaves y_ as it was, so no more body may follow.
    const int count = static_cast<int>(pages_.size());
    for (int n = 1; n <= count; ++n) {
      page_ = pages_[static_cast<std::size_t>(n) - 1];
      Rule(kBottom - 18, 0.4f);
      Text(kLeft, kBottom - 32, std::string(t.number) + " " + number, 8);
      char page[64];
      // The language's text is itself the format: it must take two ints, the page first and then
      // the count.
      std::snprintf(page, sizeof page, t.page, n, count);
      Text(kRight - Width(page, 8), kBottom - 32, page, 8);
      Text(kLeft, kBottom - 44, issued, 7, 0.4f);
    }
  }

 private:
  static constexpr HPDF_UINT16 kDash[1] = {3};

  // The new page has no font or line width of ours yet, so the drawing methods set what they need
  // each time and carry nothing over from the page before.
  void NewPage() {
    page_ = HPDF_AddPage(doc_);
    HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    pages_.push_back(page_);
    y_ = kTop;
  }

  void Rule(float y, float width) {
    HPDF_Page_SetLineWidth(page_, width);
    Line(kLeft, y, kRight);
  }

  void Line(float x0, float y, float x1) {
    HPDF_Page_MoveTo(page_, x0, y);
    HPDF_Page_LineTo(page_, x1, y);
    HPDF_Page_Stroke(page_);
  }

  // Borrowed from WritePdf, whose Doc must outlive the Writer.
  HPDF_Doc doc_;
  HPDF_Font font_;
  HPDF_Page page_ = nullptr;
  std::vector<HPDF_Page> pages_;
  float y_ = kTop;
};

// An empty text is treated like a missing one, so the row says so and is not left blank.
std::string OrNone(const std::optional<std::string>& text, const Texts& t) {
  return text && !text->empty() ? *text : t.none;
}

// One row of the settings table: the three values, where they were seen, when, which line.
std::vector<std::string> Known(const char* label, const std::optional<KnownSettings>& known,
                               const Texts& t) {
  // Two cells only; Cells leaves the other columns of the row blank.
  if (!known) return {label, t.unknown};
  const record::Settings& s = known->settings;
  return {label,
          s.fullScale,
          std::to_string(s.decimalPoint),
          s.rateHz + " Hz",
          known->operation == record::Operation::Write ? t.written : t.read,
          LocalText(known->time),
          std::to_string(known->line)};
}

// The order of calls is the order on paper. Nothing here looks at libharu's errors: OnError keeps
// the first, and WritePdf checks once the footers are done too.
void Lay(Writer& w, const Certificate& c, const Texts& t) {
  const record::Record& r = c.session.load.record;
  w.Title(t.title);
  w.Row(t.number, c.number);

  w.Heading(t.laboratory);
  // Without a name or address, a framed space is left for the laboratory to fill in.
  if (c.laboratory.name)
    w.Row(t.labName, *c.laboratory.name);
  else
    w.Space(t.labName, t.byLaboratory, 18);
  if (c.laboratory.address)
    w.Row(t.labAddress, *c.laboratory.address);
  else
    w.Space(t.labAddress, t.byLaboratory, 18);

  w.Heading(t.unit);
  w.Row(t.identifier, OrNone(r.identifier, t));
  w.Row(t.detail, OrNone(r.detail, t));
  w.Row(t.asset, OrNone(r.asset, t));
  w.Row(t.port, r.port.empty() ? t.none : r.port);
  w.Row(t.device, r.device.empty() ? t.none : r.device);
  w.Row(t.byId, OrNone(r.byId, t));

  w.Heading(t.when);
  w.Row(std::string(t.calibrated) + " (" + t.local + ")", LocalText(r.time));
  w.Row(std::string(t.calibrated) + " (" + t.utc + ")", record::FormatUtc(r.time));
  w.Row(t.nextDue, c.nextDue ? *c.nextDue : t.notSet);

  w.Heading(t.weight);
  // A weight in the record gives its details row by row; otherwise the reference is printed just
  // as it was entered.
  if (const auto& weight = r.weight) {
    w.Row(t.weightId, weight->id);
    w.Row(t.weightCertificate, weight->certificate);
    w.Row(t.mass, weight->mass);
    w.Row(t.weightDue, weight->due);
  } else {
    w.Row(t.referenceAsGiven, OrNone(r.reference, t));
  }

  w.Heading(t.settings);
  // Offsets from the left margin. Time has the widest column, 430 - 290 = 140 points.
  const std::vector<float> columns{0, 60, 118, 190, 240, 290, 430};
  w.Cells(columns, {"", t.fullScale, t.decimalPoint, t.rate, t.from, t.time, t.line}, true);
  w.Cells(columns, Known(t.asFound, c.session.asFound, t));
  w.Cells(columns, Known(t.asLeft, c.session.asLeft, t));

  w.Heading(t.calibrations);
  const std::vector<float> at{0, 70, 140, 210, 270, 430};
  w.Cells(at, {t.operation, t.loadValue, t.fullScale, t.result, t.time, t.line}, true);
  for (const Line& line : c.session.calibrations) {
    const record::Record& k = line.record;
    const bool load = k.operation == record::Operation::Load;
    // Load value and full scale are shown for load calibrations only; a zero calibration leaves
    // both cells empty.
    w.Cells(at, {load ? t.load : t.zero, load ? k.load.value_or("") : "",
                 load ? k.fullScale.value_or("") : "", k.ok ? t.ok : t.failed, LocalText(k.time),
                 std::to_string(line.number)});
  }

  w.Space(t.uncertainty, t.byLaboratory, 28);
  w.Space(t.decisionRule, t.byLaboratory, 28);

  w.Heading(t.people);
  w.Row(t.operatorName, OrNone(r.operatorName, t));
  w.Row(t.station, r.host + " / " + r.user);
  w.Row(t.program, r.program + " " + r.version);

  w.Heading(t.recordLine);
  w.Row(t.line, std::to_string(c.session.load.number));
  w.Row(t.seq, r.seq ? std::to_string(*r.seq) : t.noSeq);
  w.Row(t.hash, c.hash);

  w.Signatures(t);
  w.End(t.endOfReport);
}

}  // namespace

std::string WritePdf(const Certificate& c, Language language, const Font& font) {
  // Declared before doc, and so destroyed after it, because libharu keeps a pointer to it for as
  // long as the document lives.
  Failure failure;
  Doc doc(HPDF_New(OnError, &failure));
  if (!doc) throw Error("libharu could not start a document");
  // The error tested is the first since the document began, so a check left out would blame a
  // later step for it.
  auto check = [&](const std::string& step) {
    if (failure.error != HPDF_OK)
      throw Error(step + " (libharu error " + Hex(failure.error) + ", " + Hex(failure.detail) +
                  ")");
  };
  HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
  HPDF_UseUTFEncodings(doc.get());
  HPDF_SetCurrentEncoder(doc.get(), "UTF-8");
  check("libharu has no UTF-8 encoder");
  // HPDF_TRUE embeds the font in the PDF. The name is used only after the check, as a failed load
  // gives none.
  const char* name =
      font.index ? HPDF_LoadTTFontFromFile2(doc.get(), font.file.c_str(), *font.index, HPDF_TRUE)
                 : HPDF_LoadTTFontFromFile(doc.get(), font.file.c_str(), HPDF_TRUE);
  check("cannot load the font " + font.file);
  HPDF_Font face = HPDF_GetFont(doc.get(), name, "UTF-8");
  check("cannot use the font " + font.file + " for UTF-8 text");

  const Texts& t = TextsFor(language);
  HPDF_SetInfoAttr(doc.get(), HPDF_INFO_TITLE, (std::string(t.title) + " " + c.number).c_str());
  HPDF_SetInfoAttr(doc.get(), HPDF_INFO_CREATOR, c.issuedBy.c_str());

  // The constructor already adds the first page, so the font must be ready by now.
  Writer w(doc.get(), face);
  Lay(w, c, t);
  w.Footers(t, c.number, std::string(t.issued) + " " + LocalText(c.issued) + "  " + c.issuedBy);
  check("cannot lay out the certificate");

  if (HPDF_SaveToStream(doc.get()) != HPDF_OK) check("cannot write the PDF");
  std::string bytes(HPDF_GetStreamSize(doc.get()), '\0');
  HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
  // Back to the start of the stream, so that the read takes the document from its first byte.
  HPDF_ResetStream(doc.get());
  // Meeting the end of the stream is reported as HPDF_STREAM_EOF, which is no failure here. size
  // goes in as the room there is and comes back as the bytes read, to which the string is then
  // cut.
  if (HPDF_ReadFromStream(doc.get(), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) !=
          HPDF_OK &&
      failure.error != HPDF_STREAM_EOF)
    check("cannot read the PDF back");
  bytes.resize(size);
  return bytes;
}

}  // namespace certificate
