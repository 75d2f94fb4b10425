/*
 * Filters incoming strings and numbers by returning false, an empty optional or a cleaned copy,
 * without changing the input. Text is rebuilt one UTF-8 sequence at a time, while ids are tested
 * byte by byte. The position check builds on the number and coordinate checks, so a bad half
 * discards the pair.
 */
#include "client/view/wire_checks.h"

#include <cmath>

#include "shared/utf8_text.h"

namespace morevanth {
namespace {

bool is_hidden_control(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) ||             // C0, DEL, C1
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||  // direction overrides
         cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

}  // namespace

bool is_safe_asset_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool is_safe_translation_key(std::string_view key) {
  if (key.empty() || key.size() > 128) return false;
  for (const char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '.' || c == '-')) {
      return false;
    }
  }
  return true;
}

std::string sanitize_display_text(std::string_view text, std::size_t max_bytes) {
  std::string out;
  out.reserve(std::min(text.size(), max_bytes));
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    std::size_t len = utf8_sequence_at(text, i, cp);
    std::string_view piece;
    // A length of 0 marks an undecodable byte; advancing by one guarantees progress and lets
    // decoding resume at the next byte.
    if (len == 0) {
      piece = "\xEF\xBF\xBD";  // U+FFFD
      // This branch must precede the control test, which also matches tabs and line breaks and
      // would drop them, joining the words around them.
      len = 1;
    } else if (cp == '\t' || cp == '\n' || cp == '\r') {
      piece = " ";
    } else if (is_hidden_control(cp)) {
      i += len;
      continue;
    } else {
      piece = text.substr(i, len);
    }
    // A piece goes in whole or ends the text: with 4 bytes allowed and 2 used, a 3-byte character
    // is left out.
    if (out.size() + piece.size() > max_bytes) break;
    out.append(piece);
    i += len;
  }
  return out;
}

bool is_sane_coordinate(double v) {
  return std::isfinite(v) && std::fabs(v) <= MAX_WORLD_COORDINATE;
}

std::optional<double> finite_number(const Map& map, std::string_view key) {
  const Value* v = map.find(key);
  if (v == nullptr) return std::nullopt;
  const auto n = v->as_number();
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

std::optional<std::int64_t> int_field(const Map& map, std::string_view key) {
  const Value* v = map.find(key);
  return v != nullptr ? v->as_int() : std::nullopt;
}

std::optional<std::pair<double, double>> sane_position(const Map& map, std::string_view kx,
                                                       std::string_view ky) {
  const auto x = finite_number(map, kx);
  const auto y = finite_number(map, ky);
  if (!x || !y || !is_sane_coordinate(*x) || !is_sane_coordinate(*y)) return std::nullopt;
  return std::pair{*x, *y};
}

std::optional<double> normalize_game_time(double minutes) {
  if (!std::isfinite(minutes)) return std::nullopt;
  // fmod keeps the sign, so -30 stays -30 and becomes 1410 below, while 1500 becomes 60.
  double t = std::fmod(minutes, 1440.0);
  if (t < 0) t += 1440.0;
  if (t >= 1440.0) t = 0.0;  // fmod of a tiny negative can round up to 1440
  return t;
}

}  // namespace morevanth
