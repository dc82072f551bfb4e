#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Record.h"

// What each key of a stored line means, whichever JSON library read it, so that every
// build reads a line alike. Json is the library's view of its value type V:
//   static std::optional<std::string> Text(const V&);  a string; none for anything else
//   static std::int64_t Number(const V&);              a number (CutShort a real); else 0
//   static std::optional<std::int64_t> Whole(const V&);  a whole number in 64 bits; else none
//   static bool Null(const V&);                        whether it is null
//   static bool Fields(const V&, each);                each(key, value) of an object;
//                                                      false when it is none
//   static void Items(const V&, each);                 each(value) of an array, if one
namespace record::fields {

// A real cut to a whole number; beyond what 64 bits hold, the nearer end.
inline std::int64_t CutShort(double real) {
  if (real < -0x1p63) return INT64_MIN;
  if (real >= 0x1p63) return INT64_MAX;
  return static_cast<std::int64_t>(real);
}

template <class Json, class V>
std::optional<Settings> SettingsOf(const V& value) {
  Settings s;
  const bool object = Json::Fields(value, [&s](std::string_view key, const V& field) {
    if (key == "decimal_point") {
      s.decimalPoint = static_cast<int>(Json::Number(field));
    } else if (key == "rate_hz") {
      s.rateHz = Json::Text(field).value_or("");
    } else if (key == "full_scale") {
      s.fullScale = Json::Text(field).value_or("");
    }
  });
  if (!object) return std::nullopt;
  return s;
}

template <class Json, class V>
std::optional<Weight> WeightOf(const V& value) {
  Weight w;
  const bool object = Json::Fields(value, [&w](std::string_view key, const V& field) {
    if (key == "id") {
      w.id = Json::Text(field).value_or("");
    } else if (key == "certificate") {
      w.certificate = Json::Text(field).value_or("");
    } else if (key == "mass") {
      w.mass = Json::Text(field).value_or("");
    } else if (key == "due") {
      w.due = Json::Text(field).value_or("");
    }
  });
  if (!object) return std::nullopt;
  return w;
}

// Fills r in place (a record is large, and there are many); false when the value is not
// a record: no object, or no time, program, operation or result it knows. A key given
// twice counts with its last value.
template <class Json, class V>
bool RecordOf(const V& document, Record& r) {
  std::optional<std::string> time, program, operation, result;
  const bool object = Json::Fields(document, [&](std::string_view key, const V& value) {
    if (key == "time") {
      time = Json::Text(value);
    } else if (key == "program") {
      program = Json::Text(value);
    } else if (key == "operation") {
      operation = Json::Text(value);
    } else if (key == "result") {
      result = Json::Text(value);
    } else if (key == "version") {
      r.version = Json::Text(value).value_or("");
    } else if (key == "user") {
      r.user = Json::Text(value).value_or("");
    } else if (key == "host") {
      r.host = Json::Text(value).value_or("");
    } else if (key == "operator") {
      r.operatorName = Json::Text(value);
    } else if (key == "reference") {
      r.reference = Json::Text(value);
    } else if (key == "asset") {
      r.asset = Json::Text(value);
    } else if (key == "weight") {
      r.weight = WeightOf<Json>(value);
    } else if (key == "message") {
      r.message = Json::Text(value).value_or("");
    } else if (key == "port") {
      r.port = Json::Text(value).value_or("");
    } else if (key == "device") {
      r.device = Json::Text(value).value_or("");
    } else if (key == "by_id") {
      r.byId = Json::Text(value);
    } else if (key == "speed") {
      r.speed = static_cast<std::uint32_t>(Json::Number(value));
    } else if (key == "identifier") {
      r.identifier = Json::Text(value);
    } else if (key == "detail") {
      r.detail = Json::Text(value);
    } else if (key == "commands") {
      r.commands.clear();
      Json::Items(value, [&r](const V& command) {
        if (auto text = Json::Text(command)) r.commands.push_back(std::move(*text));
      });
    } else if (key == "reply") {
      r.reply = Json::Text(value);
    } else if (key == "duration_ms") {
      r.durationMs = Json::Number(value);
    } else if (key == "settings") {
      r.settings = SettingsOf<Json>(value);
    } else if (key == "before") {
      r.before = SettingsOf<Json>(value);
    } else if (key == "load") {
      r.load = Json::Text(value);
    } else if (key == "full_scale") {
      r.fullScale = Json::Text(value);
    } else if (key == "seq") {
      r.seq = Json::Whole(value);
    } else if (key == "prev") {
      r.prev = Json::Text(value);
    } else if (key == "id") {
      r.id = Json::Text(value);
    }
  });
  if (!object || !time || !program || !operation || !result) return false;
  const auto when = ParseUtc(*time);
  const auto kind = OperationNamed(*operation);
  if (!when || !kind || (*result != "ok" && *result != "error")) return false;
  r.time = *when;
  r.program = std::move(*program);
  r.operation = *kind;
  r.ok = *result == "ok";
  return true;
}

// What the chain needs of a line, and no more: the chain's check reads every line of a
// large record, and building whole records would cost it more than the hashing.
struct LinkFields {
  enum class Prev { Absent, Null, Text, Other };
  bool object = false;  // a JSON object at all
  bool hasSeq = false;
  std::optional<std::int64_t> seq;  // none when given as anything but a whole number
  Prev prevIs = Prev::Absent;
  std::string prev;  // when it is text
};

template <class Json, class V>
void LinkOf(const V& document, LinkFields& link) {
  link.hasSeq = false;
  link.seq.reset();
  link.prevIs = LinkFields::Prev::Absent;
  link.prev.clear();
  link.object = Json::Fields(document, [&link](std::string_view key, const V& value) {
    using Prev = LinkFields::Prev;
    if (key == "seq") {
      link.hasSeq = true;
      link.seq = Json::Whole(value);
    } else if (key == "prev") {
      auto text = Json::Text(value);
      link.prevIs = text ? Prev::Text : Json::Null(value) ? Prev::Null : Prev::Other;
      link.prev = text ? std::move(*text) : std::string();
    }
  });
}

}  // namespace record::fields
