#include "Find.h"

#include "Session.h"

namespace certificate {

namespace {

// Past this many bytes between the bounds, the halving stops and the rest is read through.
constexpr std::size_t kLinearBytes = 64 * 1024;

struct Place {
  std::size_t start = 0;
  record::Entry entry;
};

Line Keep(const record::Entry& e) {
  return Line{e.line, std::string(e.bytes), e.record};
}

std::optional<Place> LastGoodLoad(record::RecordLines& file) {
  Place p;
  for (std::size_t end = file.Size(); end > 0;) {
    p.start = file.StartOf(end - 1);
    end = p.start;
    if (file.Read(p.start, 0, p.entry) == record::RecordLines::Kind::Record &&
        p.entry.record.operation == record::Operation::Load && p.entry.record.ok)
      return p;
  }
  return std::nullopt;
}

// The last line of seq n among the lines that begin in [from, to).
std::optional<Place> SeqBetween(record::RecordLines& file, std::uint64_t n, std::size_t from,
                                std::size_t to) {
  std::optional<Place> found;
  Place p;
  for (std::size_t at = from; at < to; at = file.NextOf(at)) {
    if (file.Read(at, 0, p.entry) == record::RecordLines::Kind::Record && p.entry.record.seq &&
        static_cast<std::uint64_t>(*p.entry.record.seq) == n) {
      p.start = at;
      found = p;
    }
  }
  return found;
}

std::optional<Place> Seq(record::RecordLines& file, std::uint64_t n) {
  // The line, if it is there, begins in [lo, hi).
  std::size_t lo = 0;
  std::size_t hi = file.Size();
  Place p;
  while (hi - lo > kLinearBytes) {
    const std::size_t mid = file.StartOf(lo + (hi - lo) / 2);
    if (mid <= lo) break;
    // The first line from mid on that carries a seq: lines of other writers, torn ones and
    // those from before the chain carry none.
    std::optional<std::int64_t> seq;
    std::size_t at = mid;
    for (; at < hi; at = file.NextOf(at)) {
      if (file.Read(at, 0, p.entry) == record::RecordLines::Kind::Record &&
          (seq = p.entry.record.seq))
        break;
    }
    if (!seq || static_cast<std::uint64_t>(*seq) >= n) {
      if (seq && static_cast<std::uint64_t>(*seq) == n) {
        p.start = at;
        return p;
      }
      hi = mid;
    } else {
      lo = file.NextOf(at);
    }
  }
  if (auto found = SeqBetween(file, n, lo, hi)) return found;
  // Where the chain began again (after more than Chain.h's kTailLimit of lines without a
  // seq) the seqs are out of order: then every line is looked at.
  return lo == 0 && hi == file.Size() ? std::nullopt : SeqBetween(file, n, 0, file.Size());
}

bool SameUnit(const record::Record& a, const record::Record& b) {
  return a.identifier == b.identifier && a.detail == b.detail;
}

// The lines around the chosen one that a session can take in (see Found::lines).
std::vector<Line> Around(record::RecordLines& file, const Place& chosen) {
  const record::Record& target = chosen.entry.record;
  const auto early = target.time - kSessionSpan;
  const auto late = target.time + kSessionSpan;
  std::vector<Line> before;  // backwards
  record::Entry e;
  std::size_t number = chosen.entry.line;
  std::size_t start = chosen.start;
  bool beyond = false;  // past the span's first line on this side
  while (start > 0) {
    start = file.StartOf(start - 1);
    if (file.Read(start, --number, e) != record::RecordLines::Kind::Record) continue;
    const record::Record& r = e.record;
    if (!beyond && r.time < early) beyond = true;
    if (!beyond) {
      if (r.time <= late) before.push_back(Keep(e));
      continue;
    }
    // What the unit held before: the first of its lines with settings found on the way.
    const bool tells =
        r.operation == record::Operation::Read || r.operation == record::Operation::Write;
    if (r.ok && r.settings && tells && SameUnit(r, target)) {
      before.push_back(Keep(e));
      break;
    }
  }
  std::vector<Line> lines(before.rbegin(), before.rend());
  lines.push_back(Keep(chosen.entry));
  number = chosen.entry.line;
  for (start = file.NextOf(chosen.start); start < file.Size(); start = file.NextOf(start)) {
    if (file.Read(start, ++number, e) != record::RecordLines::Kind::Record) continue;
    if (e.record.time > late) break;
    if (e.record.time >= early) lines.push_back(Keep(e));
  }
  return lines;
}

}  // namespace

Found Find(record::RecordLines& file, const Wanted& wanted) {
  Found found;
  std::optional<Place> chosen;
  switch (wanted.by) {
    case Wanted::By::LastGood:
      chosen = LastGoodLoad(file);
      break;
    case Wanted::By::Seq:
      chosen = Seq(file, wanted.n);
      break;
    case Wanted::By::Line:
      if (const auto start = file.StartOfLine(wanted.n)) {
        Place p;
        p.start = *start;
        std::string why;
        switch (file.Read(p.start, wanted.n, p.entry, &why)) {
          case record::RecordLines::Kind::Record:
            chosen = p;
            break;
          case record::RecordLines::Kind::NotRecord:
            found.notRecord = why;
            break;
          case record::RecordLines::Kind::Blank:
            break;
        }
      }
      if (!chosen && !found.notRecord) found.lastLine = file.LastLine();
      break;
  }
  if (!chosen) return found;
  chosen->entry.line = wanted.by == Wanted::By::Line ? wanted.n : file.NumberAt(chosen->start);
  found.lines = Around(file, *chosen);
  for (std::size_t i = 0; i < found.lines.size(); ++i)
    if (found.lines[i].number == chosen->entry.line) found.at = i;
  return found;
}

}  // namespace certificate
