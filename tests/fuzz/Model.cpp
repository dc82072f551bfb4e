/*
 * Works out the expected outcome by walking the script on a clock of its own, without calling the
 * driver or the fake line. Predict starts from the window as it was, so each operation's function
 * sets just what that operation changes. Those functions talk to the unit through LineModel, where
 * Query and Command both rest on Exchange: it takes the next scripted exchange, moves the clock
 * and records the line sent. The recorded lines and the clock go into the Outcome at the end. From
 * the real run it takes just sentAt, to settle when a full output queue let a line through.
 */
#include "Model.h"

#include <algorithm>
#include <cstdio>

#include "MessageBox.h"

namespace fuzz {

namespace {

constexpr std::uint32_t kSendLimitMs = 500;
// The reply limits below bound the silence before the next byte, not the whole reply: Exchange
// starts them anew whenever it takes bytes.
constexpr std::uint32_t kShortLimitMs = 100;
constexpr std::uint32_t kWriteLimitMs = 2000;
constexpr std::uint32_t kCalibrationLimitMs = 6000;

using Bytes = std::vector<std::uint8_t>;

// The line from the tool's side. Time counts in whole ms; a byte can be taken from the ms
// it is readable in, and a limit has run out once more than it has passed. From the
// hang-up on, nothing more is sent or taken.
class LineModel {
 public:
  LineModel(const Script& script, const std::vector<std::uint64_t>& sentAt)
      : script_(script), sentAt_(sentAt) {}

  // Discards what has come, sends the line, then reads up to count bytes under the limit
  // of silence. Nothing when the line could not be sent.
  std::optional<Bytes> Exchange(const std::string& line, std::size_t count, std::uint32_t limitMs) {
    // Goes by arrival, not by readability, so a byte still held back is dropped too. Bytes yet to
    // arrive stay, and a late reply can thus become the start of the answer to the next command.
    std::erase_if(pending_, [this](const Pending& p) { return p.at <= now_; });
    // Past the end of the script the unit takes the line at once and never answers, so the read
    // runs into its limit.
    const fuzz::Exchange unit =
        next_ < script_.exchanges.size() ? script_.exchanges[next_] : fuzz::Exchange{};
    ++next_;
    const std::uint64_t start = now_;
    std::uint64_t sent = start + unit.sendStallMs;
    if (unit.stallAsFullQueue && unit.sendStallMs > 0) {
      // The number of lines recorded so far is the index of this one in sentAt. With a start at 0
      // and a stall of 300, a seen time of 300 to 302 is adopted; any other leaves 300, so a line
      // that came too late is not excused.
      if (lines_.size() < sentAt_.size()) {
        const std::uint64_t seen = sentAt_[lines_.size()];
        if (seen >= sent && seen <= sent + kFullQueueSlackMs) sent = seen;
      } else if (Down(sent + kFullQueueSlackMs)) {
        sent = UINT64_MAX;  // the line went away while the send napped
      }
    }
    // A stall of 501 ms still gets through and 502 does not. A failed send costs the full limit,
    // also after a hang-up, and the line is not recorded.
    if (unit.sendStallMs > kSendLimitMs + 1 || Down(sent)) {
      now_ = start + kSendLimitMs + 1;
      return std::nullopt;
    }
    now_ = sent;
    lines_.push_back(line);
    std::uint64_t at = now_;
    std::uint32_t hold = unit.holdMs;
    // Pauses add up from the moment of sending, and the hold applies to the first piece alone.
    // Sent at 0 with pauses 10 and 20 and a hold of 50, the first piece arrives at 10 and is
    // readable at 60; the second is readable at 30 but waits behind it until 60.
    for (const Chunk& chunk : unit.reply) {
      at += chunk.pauseMs;
      for (std::uint8_t byte : chunk.bytes) pending_.push_back({at, at + hold, byte});
      hold = 0;
    }
    // Leftovers of an earlier reply may arrive among the new bytes. The sort must be stable so
    // that bytes of the same ms keep their order.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Pending& a, const Pending& b) { return a.at < b.at; });

    Bytes got;
    std::uint64_t mark = now_;
    while (got.size() < count) {
      // Bytes are taken in the order they came: a held one holds back those behind it.
      const std::uint64_t next = pending_.empty() ? UINT64_MAX : pending_.front().readable;
      // With a limit of 100 and the last byte taken at 0, a byte at 101 still counts, while one at
      // 102 ends the read with the clock at 101. A byte due at or after the hang-up is never
      // taken, and the wait for it also runs to the limit.
      if (next > mark + limitMs + 1 || Down(next)) {
        now_ = mark + limitMs + 1;
        break;
      }
      // A leftover that came during the send stall is readable before now_; the clock must not go
      // back for it.
      now_ = std::max(now_, next);
      while (got.size() < count && !pending_.empty() && pending_.front().readable <= now_) {
        got.push_back(pending_.front().byte);
        pending_.erase(pending_.begin());
      }
      mark = now_;
    }
    // May be short or empty, which means the line went out but the reply did not fill the count;
    // callers tell that from a line never sent.
    return got;
  }

  // A data reply: length characters and the terminating byte.
  std::optional<Bytes> Query(const std::string& command, std::size_t length,
                             std::uint32_t limitMs) {
    auto got = Exchange(command + "\r", length + 1, limitMs);
    // A short reply counts as none. The last byte is dropped whatever its value.
    if (!got || got->size() != length + 1) return std::nullopt;
    got->pop_back();
    return got;
  }

  // A reply that must be OK. On failure, what the unit sent instead as a text: its first
  // two bytes at most, up to a NUL.
  bool Command(const std::string& command, std::uint32_t limitMs, std::string* instead = nullptr) {
    const auto got = Exchange(command + "\r", 3, limitMs);
    // The third byte must arrive but may have any value.
    if (got && got->size() == 3 && (*got)[0] == 'O' && (*got)[1] == 'K') return true;
    if (instead != nullptr) {
      instead->clear();
      if (got) {
        for (std::size_t i = 0; i < std::min<std::size_t>(got->size(), 2) && (*got)[i] != 0; ++i)
          instead->push_back(static_cast<char>((*got)[i]));
      }
    }
    return false;
  }

  const std::vector<std::string>& Lines() const { return lines_; }
  std::uint64_t Now() const { return now_; }

 private:
  struct Pending {
    std::uint64_t at;
    std::uint64_t readable;
    std::uint8_t byte;
  };
  // The ms of the hang-up itself already counts as down.
  bool Down(std::uint64_t t) const { return script_.hangUpMs > 0 && t >= script_.hangUpMs; }
  // Held by reference, as is sentAt_: both must outlive the model, as they do within Predict.
  const Script& script_;
  const std::vector<std::uint64_t>& sentAt_;
  std::vector<Pending> pending_;
  std::size_t next_ = 0;
  std::uint64_t now_ = 0;
  std::vector<std::string> lines_;
};

// Sign and decimal digits in the signed 32-bit range, nothing else.
std::optional<long long> Integer(const std::string& text) {
  std::size_t pos = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    pos = 1;
  }
  // Turns down an empty text and a lone sign.
  if (pos == text.size()) return std::nullopt;
  long long value = 0;
  for (; pos < text.size(); ++pos) {
    if (text[pos] < '0' || text[pos] > '9') return std::nullopt;
    value = value * 10 + (text[pos] - '0');
    // Tested at each digit so that a long text cannot overflow value. It lets 2147483648 pass
    // because that is valid with a minus; the test after the sign is applied turns down the
    // positive one.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return std::nullopt;
  return value;
}

std::string UpToNul(const Bytes& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (b == 0) break;
    text.push_back(static_cast<char>(b));
  }
  return text;
}

Bytes AsBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Each question is asked only if the one before was answered properly, so the lines sent show how
// far the check got. All failures of the exchange end in the same status and box.
void Check(const Script& s, LineModel& line, Outcome& out) {
  if (s.port != PortOutcome::OpenRefused)
    out.speed = s.speedBox == 1 ? 38400 : s.speedBox == 2 ? 57600 : 115200;
  if (s.port != PortOutcome::Opens) {
    out.status = "COMポートが開けません ... ";
    out.statusNamesDevice = true;
    out.controls = kNotConnected;
    return;
  }
  bool ok = line.Command("?", kShortLimitMs);
  if (ok) {
    const auto id = line.Query("U?", 4, kShortLimitMs);
    ok = id && *id == AsBytes("NXR4");
  }
  std::optional<Bytes> detail;
  if (ok) {
    // Any four bytes will do here; they go into the status through Shown.
    detail = line.Query("V?", 4, kShortLimitMs);
    ok = detail.has_value();
  }
  if (!ok) {
    out.status = "NXR4 ユニット 接続エラー";
    out.boxes.push_back({"NXR4 ユニットが確認できません", "NXR4 Cal", fw::MB_ICONERROR});
    out.controls = kNotConnected;
    return;
  }
  out.status = "NXR4 ユニット接続確認できました : " + Shown(*detail);
  out.controls = kConnected;
  out.connected = true;
}

void ReadSettings(LineModel& line, Outcome& out) {
  // Failure is the default until the last reply is in. Values already read stay: if F? gets no
  // answer, pointIndex keeps what DP? gave.
  out.controls = kOperationFailed;
  const auto point = line.Query("DP?", 2, kShortLimitMs);
  if (!point) {
    out.status = "小数点位置の読出しエラーです ...";
    return;
  }
  // The second character alone decides: a reply of "03" gives index 3.
  if ((*point)[1] < '0' || (*point)[1] > '5') {
    out.status = "小数点位置のエラーです ...";
    return;
  }
  out.pointIndex = (*point)[1] - '0';
  const auto rate = line.Query("F?", 2, kShortLimitMs);
  if (!rate) {
    out.status = "計測周波数の読出しエラーです ...";
    return;
  }
  const std::uint8_t code = (*rate)[1];
  if (code == 'A') {
    out.rateIndex = 10;
  } else if (code >= '0' && code <= '9') {
    out.rateIndex = code - '0';
  } else {
    out.status = "計測周波数のエラーです ...";
    return;
  }
  const auto fullScale = line.Query("D?", 6, kShortLimitMs);
  if (!fullScale) {
    out.status = "FS表示値の読出しエラーです ...";
    return;
  }
  out.fullScaleText = Shown(*fullScale);
  out.status = "設定読出し完了 ...";
  out.controls = kConnected;
}

void WriteSettings(const Before& before, LineModel& line, Outcome& out) {
  // Nothing has been sent at this point and the controls stay as found, which holds for every
  // input error below too. The status also stays, as the box is the only message.
  const auto fullScale = Integer(before.fullScaleText);
  if (!fullScale) {
    out.boxes.push_back(
        {"'" + before.fullScaleText + "' は整数ではありません.", "NXR4_Cal", fw::MB_ICONERROR});
    return;
  }
  // The order of these tests decides which text appears when several inputs are wrong. Full scale
  // may be 5000 to 500000, both included.
  if (before.rateIndex < 0 || before.rateIndex > 10) {
    out.status = "計測周波数の選択エラーです ...";
  } else if (before.pointIndex < 0 || before.pointIndex > 5) {
    out.status = "小数点位置の選択エラーです ...";
  } else if (*fullScale > 500000) {
    out.status = "ＦＳ表示値が大きすぎます ...";
  } else if (*fullScale < 5000) {
    out.status = "ＦＳ表示値が小さすぎます ...";
  } else {
    out.controls = kOperationFailed;
    if (!line.Command("SON", kShortLimitMs)) {
      out.status = "書込みコマンドエラー(1) ...";
      return;
    }
    const char rate = before.rateIndex == 10 ? 'A' : static_cast<char>('0' + before.rateIndex);
    char digits[8];
    // Fits the buffer because the range test leaves at most six digits. Rate index 10, point index
    // 2 and 5000 give "CFGA2005000".
    std::snprintf(digits, sizeof digits, "%06lld", *fullScale);
    const std::string command =
        std::string("CFG") + rate + static_cast<char>('0' + before.pointIndex) + digits;
    if (!line.Command(command, kWriteLimitMs)) {
      out.status = "書込みコマンドエラー(2) ...";
      return;
    }
    out.status = "設定書き換え完了 ...";
    out.controls = kConnected;
  }
}

void ZeroCalibration(LineModel& line, Outcome& out) {
  out.controls = kOperationFailed;
  if (!line.Command("SON", kShortLimitMs)) {
    out.status = "コマンドエラー(1) ...";
    return;
  }
  std::string instead;
  // On failure the status ends with what came instead of OK, or with nothing when no reply came.
  if (!line.Command("CZ", kCalibrationLimitMs, &instead)) {
    out.status = "ゼロ校正エラー ... " + Shown(AsBytes(instead));
    return;
  }
  out.status = "ゼロ校正完了 ...";
  out.controls = kConnected;
}

void LoadCalibration(const Before& before, LineModel& line, Outcome& out) {
  // Only the length is judged before sending. Whether the text is a number is decided after D? was
  // answered, so seven characters of nonsense still cost one exchange and leave kOperationFailed.
  if (before.loadText.size() != 7) {
    out.status = "荷重校正値は '符号＋６桁' にしてください ...";
    return;
  }
  out.controls = kOperationFailed;
  const auto reply = line.Query("D?", 6, kShortLimitMs);
  const auto fullScale = reply ? Integer(UpToNul(*reply)) : std::nullopt;
  if (!fullScale) {
    // A reply that is no number is reported like a missing one.
    out.status = "FS表示値の読出しエラーです ...";
    return;
  }
  const auto load = Integer(before.loadText);
  if (!load) {
    out.status = "荷重校正値が正しくありません ...";
    return;
  }
  const long long magnitude = *load < 0 ? -*load : *load;
  // The sign of the load plays no part. A negative full scale fails here for every load.
  if (magnitude > *fullScale) {
    out.status = "校正時の荷重値はＦＳ荷重値を越えない値にしてください ...";
    return;
  }
  // Whole-number division, with the bound itself allowed: for a full scale of 50000, 6250 passes
  // and 6249 does not.
  if (magnitude < *fullScale / 8) {
    out.status = "校正時の荷重値はＦＳ荷重値の1/8より大きい値にしてください ...";
    return;
  }
  if (!line.Command("SON", kShortLimitMs)) {
    out.status = "コマンドエラー(1) ... ";
    return;
  }
  std::string instead;
  // Sent as typed, sign and leading zeros included: "+050000" becomes "CL+050000".
  if (!line.Command("CL" + before.loadText, kCalibrationLimitMs, &instead)) {
    out.status = "荷重校正エラー ... " + Shown(AsBytes(instead));
    return;
  }
  out.status = "荷重校正完了 ... ";
  out.controls = kConnected;
}

}  // namespace

std::string Shown(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    // The backslash is escaped as well (\x5C), so that a real one cannot be mistaken for the start
    // of an escape.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      text.push_back(static_cast<char>(b));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      text += hex;
    }
  }
  return text;
}

Outcome Predict(const Script& s, const Before& before, const std::vector<std::uint64_t>& sentAt) {
  Outcome out;
  out.status = before.status;
  out.controls = before.controls;
  out.rateIndex = before.rateIndex;
  out.pointIndex = before.pointIndex;
  out.fullScaleText = before.fullScaleText;
  // Only a check changes this; the other operations leave the port as they found it, even when
  // they fail or the line hangs up.
  out.connected = s.op != Operation::Check && s.portOpen;
  LineModel line(s, sentAt);
  if (s.op == Operation::Check) {
    Check(s, line, out);
  } else if (!s.portOpen) {
    // Nothing is sent and no time passes; the controls stay as they were.
    out.status = "COMポートが開いていません ...";
  } else {
    switch (s.op) {
      case Operation::ReadSettings:
        ReadSettings(line, out);
        break;
      case Operation::WriteSettings:
        WriteSettings(before, line, out);
        break;
      case Operation::ZeroCal:
        ZeroCalibration(line, out);
        break;
      case Operation::LoadCal:
        LoadCalibration(before, line, out);
        break;
      case Operation::Check:
        break;
    }
  }
  out.lines = line.Lines();
  out.endMs = line.Now();
  return out;
}

}  // namespace fuzz
