/*
 * Packs a player snapshot as a MessagePack map without its default-valued fields, and rebuilds the
 * full map on receipt. Both directions share one table of defaults, so sender and receiver must
 * agree on it; changing a value on one side alone would silently restore wrong data. Restoring
 * first adds the missing fields, then turns integers back into floats where the field calls for
 * it.
 */
#include "shared/compact_players.h"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "shared/protocol.h"

namespace morevanth {

namespace {

// own_only marks a field that is put back just for the receiver's own snapshot.
struct Default {
  std::string_view key;
  Value value;
  bool own_only;
};

// Fields left out when they hold these values. Vitals default to the starting
// (and most common) values; the kinds are those the server writes.
const std::array<Default, 14>& defaults() {
  static const std::array<Default, 14> table{{
      {"type", Value(std::int64_t{0}), false},
      {"vx", Value(0.0), false},
      {"vy", Value(0.0), false},
      {"layer_id", Value(std::int64_t{0}), false},
      {"health", Value(100.0), false},
      {"max_health", Value(100.0), false},
      {"hunger", Value(100.0), false},
      {"thirst", Value(100.0), false},
      {"max_thirst", Value(100.0), false},
      {"radiation", Value(std::int64_t{0}), false},
      {"cold", Value(std::int64_t{0}), false},
      {"facing_direction", Value("south"), false},
      {"is_dead", Value(false), false},
      {"harvest_progress", Value(0.0), true},
  }};
  return table;
}

// Fields the server writes as floats; a compact integer is turned back.
constexpr std::array<std::string_view, 10> FLOAT_FIELDS{
    "x", "y", "vx", "vy", "health", "max_health", "hunger", "thirst", "max_thirst", "harvest_progress"};

bool is_float_field(std::string_view key) {
  for (std::string_view k : FLOAT_FIELDS) {
    if (k == key) return true;
  }
  return false;
}

bool same(const Value& a, const Value& b) {
  // The kind has to match too: health as integer 100 is still sent, since the table holds the
  // float 100.0.
  if (a.kind() != b.kind()) return false;
  return a == b;
}

bool holds_default(std::string_view key, const Value& value) {
  // Not in the table; restore_compact_player puts the nil back by a matching special case.
  if (key == "harvesting_target") return value.is_nil();
  for (const Default& d : defaults()) {
    if (d.key == key) return same(d.value, value);
  }
  return false;
}

void put_float32(std::string& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  out.push_back(static_cast<char>(0xca));
  // MessagePack wants big-endian, so the high byte goes first on any host.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((bits >> shift) & 0xffu));
}

void put_compact_number(std::string& out, double d) {
  constexpr double INT_LIMIT = 2147483648.0;  // 2^31: integers below this are exact
  // 12.0 goes out as integer 12, 12.5 as a 32-bit float. The range test also keeps the cast to a
  // 64-bit integer defined.
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < INT_LIMIT) {
    Protocol::pack_into(out, Value(static_cast<std::int64_t>(d)));
  } else if (std::isfinite(d) && std::fabs(d) < 3.0e38) {
    put_float32(out, static_cast<float>(d));
  } else {
    Protocol::pack_into(out, Value(d));  // not finite or out of float range: as it is
  }
}

}  // namespace

void pack_compact_player(std::string& out, const Map& snapshot) {
  // The entry count precedes the entries in MessagePack, hence a counting pass; both loops must
  // skip by the same test.
  std::size_t kept = 0;
  for (const auto& [key, value] : snapshot) {
    if (!holds_default(key, value)) ++kept;
  }
  if (kept <= 15) {
    // Up to 15 entries fit in the first byte: 5 gives 0x85. 16 needs the longer head de 00 10.
    out.push_back(static_cast<char>(0x80 | kept));
  } else {
    out.push_back(static_cast<char>(0xde));
    out.push_back(static_cast<char>(kept >> 8));
    out.push_back(static_cast<char>(kept & 0xff));
  }
  for (const auto& [key, value] : snapshot) {
    if (holds_default(key, value)) continue;
    Protocol::pack_into(out, Value(key));
    if (value.kind() == Value::Kind::Float) {
      put_compact_number(out, value.raw_float());
    } else {
      Protocol::pack_into(out, value);
    }
  }
}

void restore_compact_player(Map& snapshot, bool own) {
  for (const Default& d : defaults()) {
    if (d.own_only && !own) continue;
    if (!snapshot.contains(d.key)) snapshot.set(d.key, d.value);
  }
  if (own && !snapshot.contains("harvesting_target")) snapshot.set("harvesting_target", Value());
  for (auto& [key, value] : snapshot) {
    if (!is_float_field(key)) continue;
    if (const auto i = value.as_int(); i && value.kind() != Value::Kind::Float) {
      value = Value(static_cast<double>(*i));
    }
  }
}

namespace {

void restore_list(Map& message, std::string_view key, std::int64_t own_player_id, bool players_only) {
  Value* list = message.find(key);
  // A message without the list, or with something else under the key, is left as it is.
  if (list == nullptr || list->as_array() == nullptr) return;
  for (Value& entry : *list->as_array()) {
    Map* snapshot = entry.as_map();
    if (snapshot == nullptr) continue;
    if (players_only) {
      const Value* type = snapshot->find("type");
      // An absent type means a player, because type 0 is itself a default that packing drops.
      if (type != nullptr && type->as_int() != std::optional<std::int64_t>(0)) continue;
    }
    const Value* id = snapshot->find("id");
    // A snapshot without an integer id counts as someone else's.
    const bool own = id != nullptr && id->as_int() && *id->as_int() == own_player_id;
    restore_compact_player(*snapshot, own);
  }
}

}  // namespace

void restore_compact_players_update(Map& message, std::int64_t own_player_id) {
  restore_list(message, "players", own_player_id, false);
}

void restore_compact_state_delta(Map& message, std::int64_t own_player_id) {
  restore_list(message, "upsert", own_player_id, true);
}

}  // namespace morevanth
