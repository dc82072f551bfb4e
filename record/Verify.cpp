/*
 * Walks a record line by line and reports the first line that does not follow from the one before
 * it. VerifyContent and VerifyFile both end in Check, which runs one Walk over the loaded bytes.
 * Take judges each line by state carried over from the line before: position_, the seq now due,
 * and hash_, the hash its prev must equal. The first break stops the checking, and Ahead and
 * Behind then look at other lines to word its cause. ParseHead turns a noted SEQ:HASH into the
 * Head that the walk looks for on its way.
 */
#include "Verify.h"

#include <cstring>

#include "ReaderBackEnd.h"
#include "Sha256.h"
#include "Transcript.h"

namespace record {

namespace {

using fields::LinkFields;
using Prev = LinkFields::Prev;
using reading::Loaded;

std::string Line(std::size_t number) {
  return "line " + std::to_string(number);
}

std::string Seq(std::int64_t seq) {
  return "seq " + std::to_string(seq);
}

// One pass over the lines: each is parsed for its link and hashed once. The lines'
// starts are kept, so that a break can be explained from the lines around it.
class Walk {
 public:
  Walk(std::string_view all, const std::optional<Head>& expected)
      : all_(all), expected_(expected) {}

  Verdict Run() {
    std::size_t at = 0;
    while (at < all_.size() && !v_.broken) {
      const void* found = std::memchr(all_.data() + at, '\n', all_.size() - at);
      const std::size_t end =
          found != nullptr ? static_cast<const char*>(found) - all_.data() : all_.size();
      starts_.push_back(at);
      ++v_.lines;
      Take(all_.substr(at, end - at));
      // Without a final line end, at goes one past the size, and both loops test for less than the
      // size. Content that ends in '\n' gives no extra empty line.
      at = end + 1;
    }
    // Take compares every position from 1 on, so a noted head still unmet without a break lies
    // past the last line.
    if (!v_.broken && expected_ && !v_.expectedAt) Missing();
    // The file's lines after a break are counted, not checked.
    for (; at < all_.size(); ++v_.lines) {
      const void* found = std::memchr(all_.data() + at, '\n', all_.size() - at);
      at = found != nullptr ? static_cast<const char*>(found) - all_.data() + 1 : all_.size();
    }
    // A member is not moved by a plain return. This takes v_ away, so a Walk serves for one Run.
    return std::move(v_);
  }

 private:
  void Take(std::string_view line) {
    const bool json = parser_.ParseLink(line, link_);
    const bool carries = json && link_.object && link_.hasSeq;
    if (!v_.begins) {
      if (!carries) {
        ++v_.beforeChain;
        return;
      }
      v_.begins = v_.lines;
      position_ = 1;
      if (!StartIsSound()) return;
    } else {
      // A line without a seq takes a place too. After seq 1 and 2, a torn line stands at position
      // 3, and the next record must carry seq 4 with the torn line's hash as its prev.
      ++position_;
      if (carries && !FollowsOn(line)) return;
      if (!carries) Unlink(line, json);
    }
    // The line before is held once this one holds its hash.
    if (carries && !v_.unlinked.empty() && v_.unlinked.back().line + 1 == v_.lines)
      v_.unlinked.back().held = true;
    // Replaced only now, because FollowsOn needs the hash of the line before. The returns above
    // come before the chain begins or after a break, so no later line is measured against a stale
    // hash.
    hash_ = LineHash(line);
    if (carries) {
      v_.head = Head{position_, hash_};
      v_.headLine = v_.lines;
    }
    // Compared by position, so a line without a seq can match as well. The last line has no
    // follower to hold its hash; the head noted is what shows a change in it.
    if (expected_ && position_ == expected_->seq) {
      if (hash_ != expected_->hash) {
        Break(v_.lines, position_,
              "its hash is " + hash_ + ", not that of the head noted (" + expected_->Text() +
                  "): the line was changed, or the record written anew since");
        return;
      }
      v_.expectedAt = v_.lines;
    }
  }

  void Break(std::size_t line, std::optional<std::int64_t> seq, std::string what) {
    v_.broken = ChainBreak{line, seq, std::move(what)};
  }

  // The chain's first line: seq 1 and a null prev.
  bool StartIsSound() {
    if (!link_.seq || *link_.seq < 1) {
      Break(v_.lines, std::nullopt, "its seq is not a whole number from 1");
      return false;
    }
    const std::int64_t seq = *link_.seq;
    // Judged before prev: a chain cut at the front begins with a line that holds a real hash, and
    // the removed lines explain that better than a changed prev would.
    if (seq != 1) {
      Break(v_.lines, seq,
            "the chain begins here with " + Seq(seq) + ", not seq 1: " +
                (seq == 2 ? "seq 1 is missing; the chain's first line was removed"
                          : "seq 1 to " + std::to_string(seq - 1) +
                                " are missing; the chain's first lines were removed"));
      return false;
    }
    if (link_.prevIs == Prev::Absent) {
      Break(v_.lines, seq, "it carries a seq but no prev: the line was changed");
      return false;
    }
    if (link_.prevIs != Prev::Null) {
      Break(v_.lines, seq,
            "the chain's first line holds a null prev, but this one holds " + Quoted() +
                ": the line was changed");
      return false;
    }
    return true;
  }

  // A chained line after the first: the next seq, and the hash of the line before.
  bool FollowsOn(std::string_view line) {
    if (!link_.seq || *link_.seq < 1) {
      Break(v_.lines, std::nullopt, "its seq is not a whole number from 1: the line was changed");
      return false;
    }
    const std::int64_t seq = *link_.seq;
    if (seq > position_) {
      Break(v_.lines, seq, Ahead(seq));
      return false;
    }
    if (seq < position_) {
      Break(v_.lines, seq, Behind(seq, line));
      return false;
    }
    switch (link_.prevIs) {
      case Prev::Absent:
        Break(v_.lines, seq, "it carries a seq but no prev: the line was changed");
        return false;
      case Prev::Null:
        Break(v_.lines, seq,
              "its prev is null, which only the chain's first line has: the line was changed");
        return false;
      case Prev::Other:
        Break(v_.lines, seq, "its prev is neither a hash nor null: the line was changed");
        return false;
      case Prev::Text:
        break;
    }
    if (link_.prev != hash_) {
      // hash_ still belongs to the line before. The last entry of unlinked describes that line
      // only if its number matches, hence the test before its kind is read.
      const std::size_t before = v_.lines - 1;
      const bool torn = !v_.unlinked.empty() && v_.unlinked.back().line == before &&
                        v_.unlinked.back().kind == Unlinked::Torn;
      Break(
          v_.lines, seq,
          "its prev " + Quoted() + " is not the hash of " + Line(before) + " (" + Seq(seq - 1) +
              "), " + hash_ + ": " +
              (torn ? Line(before) + " was changed (it is cut short, but a line torn by a crash "
                                     "stays as the crash left it and the line after it holds that)"
                    : Line(before) + " was changed, or this line's prev"));
      return false;
    }
    return true;
  }

  // A seq beyond the one due: the lines between were removed, or lines moved.
  std::string Ahead(std::int64_t seq) {
    const std::string due = Seq(position_);
    // Say seq 5 is due and this line has 8. If 5 turns up further down, lines were moved; if the
    // very next line has 6, this line's seq was changed; otherwise 5 to 7 are missing. An empty
    // result equals no line number, so a failed second search falls through to the last case.
    const std::optional<std::size_t> later = LineWithSeq(position_, starts_.back());
    if (later)
      return Seq(seq) + " where " + due + " belongs: " + due + " is at " + Line(*later) +
             "; lines were moved";
    if (LineWithSeq(position_ + 1, starts_.back()) == v_.lines + 1)
      return Seq(seq) + " where " + due + " belongs, and the next line has " + Seq(position_ + 1) +
             ": this line's seq was changed";
    return Seq(seq) + " where " + due + " belongs: " +
           (seq == position_ + 1 ? due + " is" : due + " to " + std::to_string(seq - 1) + " are") +
           " missing; lines were removed";
  }

  // A seq that came already: a copy of its line, or a line moved or inserted.
  std::string Behind(std::int64_t seq, std::string_view line) {
    const std::string head = Seq(seq) + " where " + Seq(position_) + " belongs: ";
    const std::size_t place = *v_.begins + static_cast<std::size_t>(seq - 1);
    if (LineAt(place) == line) return head + "a copy of " + Line(place);
    LinkFields there;
    if (parser_.ParseLink(LineAt(place), there) && there.object && there.seq == seq)
      return head + Line(place) + " has " + Seq(seq) + " already; this line was moved or inserted";
    return head + "a line before it was inserted (" + Line(place) +
           " carries no seq), or this line was moved";
  }

  void Unlink(std::string_view line, bool json) {
    Unlinked u;
    u.line = v_.lines;
    u.seq = position_;
    if (!json) {
      // A crash cuts the line being written short: what is left starts as a line does.
      u.kind = line.starts_with('{') ? Unlinked::Torn : Unlinked::Foreign;
    } else {
      // The full parse is spent on lines without a seq; chained ones need just ParseLink. JSON
      // that is no object is Foreign without it.
      Record r;
      u.kind = link_.object && parser_.Parse(line, r) == reading::Line::Record ? Unlinked::Older
                                                                               : Unlinked::Foreign;
    }
    ++v_.unlinkedCount;
    // Past the limit lines are still counted but not kept. The last entry is then an older line,
    // which is why its line number is compared wherever it is used.
    if (v_.unlinked.size() < kKeptUnlinked) v_.unlinked.push_back(u);
  }

  // The expected head lies beyond the chain's end.
  void Missing() {
    if (!v_.begins) {
      Break(v_.lines + 1, expected_->seq,
            "no line carries a seq, so the head noted (" + expected_->Text() +
                ") is not in the record: its chained lines were removed");
      return;
    }
    Break(v_.lines + 1, position_ + 1,
          "the record ends at " + Line(v_.lines) + " (" + Seq(position_) +
              "), before the head noted (" + expected_->Text() +
              "): the lines after it were cut off");
  }

  std::string_view LineAt(std::size_t number) const {
    if (number == 0 || number > starts_.size()) return {};
    const std::size_t at = starts_[number - 1];
    // An earlier line ends at the '\n' just before the next start. The newest line has no next
    // start yet, so its end is searched for, and without a '\n' it runs to the end of the content.
    const std::size_t end = number < starts_.size() ? starts_[number] - 1 : all_.find('\n', at);
    return all_.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  }

  // The first line after `after` that carries the seq; lines are parsed only as far as
  // needed, once, after a break was found.
  std::optional<std::size_t> LineWithSeq(std::int64_t seq, std::size_t after) {
    // Counting begins at the line of the break, whose start `after` must be, and that line itself
    // is skipped. It relies on v_.lines still being that line's number, so it has to run before
    // Run counts the rest.
    std::size_t number = v_.lines;
    LinkFields there;
    for (std::size_t at = after; at < all_.size();) {
      std::size_t end = all_.find('\n', at);
      if (end == std::string_view::npos) end = all_.size();
      if (number > v_.lines && parser_.ParseLink(all_.substr(at, end - at), there) &&
          there.object && there.seq == seq)
        return number;
      ++number;
      at = end + 1;
    }
    return std::nullopt;
  }

  // The prev as the line holds it, short enough for a message whatever was put there.
  std::string Quoted() const {
    if (link_.prevIs == Prev::Null) return "null";
    if (link_.prevIs != Prev::Text) return "no text";
    // A prev of 200 bytes shows its first 80, then the dots and "(200 bytes)". The cut comes
    // before the escaping, so the shown part can be longer than 80 characters.
    constexpr std::size_t kShown = 80;
    const std::string_view prev = link_.prev;
    // Appended, not "\"" + text: GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
    std::string quoted(1, '"');
    quoted.append(Escaped(prev.substr(0, kShown)));
    if (prev.size() > kShown)
      quoted.append("...\" (" + std::to_string(prev.size()) + " bytes)");
    else
      quoted.push_back('"');
    return quoted;
  }

  std::string_view all_;
  // A reference, as all_ is a view: both must outlive the Walk, which Check creates and runs in
  // one expression.
  const std::optional<Head>& expected_;
  reading::LineParser parser_;
  LinkFields link_;
  Verdict v_;
  std::vector<std::size_t> starts_;
  std::int64_t position_ = 0;  // the seq due at the current line
  std::string hash_;           // of the line before, until the current one is hashed
};

Verdict Check(const Loaded& loaded, const std::optional<Head>& expected) {
  return Walk(loaded.bytes, expected).Run();
}

}  // namespace

std::optional<Head> ParseHead(std::string_view text) {
  const std::size_t colon = text.find(':');
  // At most 18 digits, so the largest seq, 999999999999999999, fits in 64 bits and the sum below
  // cannot overflow.
  if (colon == std::string_view::npos || colon == 0 || colon > 18) return std::nullopt;
  Head head;
  for (const char c : text.substr(0, colon)) {
    if (c < '0' || c > '9') return std::nullopt;
    head.seq = head.seq * 10 + (c - '0');
  }
  if (head.seq < 1) return std::nullopt;
  const std::string_view hash = text.substr(colon + 1);
  if (hash.size() != 64) return std::nullopt;
  for (const char c : hash) {
    if (c >= '0' && c <= '9') {
      head.hash += c;
    } else if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) {
      // Setting this bit turns 'A' (0x41) into 'a' (0x61). LineHash gives lowercase, and Take
      // compares the two as plain strings.
      head.hash += static_cast<char>(c | 0x20);
    } else {
      return std::nullopt;
    }
  }
  return head;
}

Verdict VerifyContent(std::string_view content, const std::optional<Head>& expected) {
  // The temporary Loaded lives until Check returns, and the Verdict holds its own strings and
  // numbers, no view into the bytes.
  return Check(reading::CopyForParsing(content), expected);
}

std::optional<Verdict> VerifyFile(const std::filesystem::path& file,
                                  const std::optional<Head>& expected) {
  const std::optional<Loaded> loaded = reading::Load(file);
  if (!loaded) return std::nullopt;
  // The view's size was fixed by Load, so a line appended to the file during the walk is neither
  // checked nor counted.
  return Check(*loaded, expected);
}

}  // namespace record
