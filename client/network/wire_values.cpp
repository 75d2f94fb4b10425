/*
 * Turns loosely typed message values into the exact type a request field needs, giving nullopt
 * when that cannot be done. The request builders test that result before queuing anything.
 */
#include "client/network/wire_values.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace morevanth {

namespace {

// The result points into the caller's string and must not outlive it.
std::string_view trimmed(std::string_view s) {
  constexpr std::string_view blanks = " \t\n\r\v\f";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::optional<std::int64_t> wire_int(const Value& v) {
  if (auto i = v.as_int()) return i;
  if (auto b = v.as_bool()) return *b ? 1 : 0;
  if (v.is_float()) {
    // Drops the fraction toward zero, -7.9 to -7; the limits lie just inside the 64-bit range, so
    // the cast cannot overflow.
    const double d = std::trunc(v.raw_float());
    // The range check also rejects NaN and the infinities.
    if (!(d >= -9.2e18 && d <= 9.2e18)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  if (const std::string* s = v.as_str()) {
    std::string_view t = trimmed(*s);
    // from_chars does not accept a leading plus sign.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // Trailing characters or overflow reject the text: "12a" gives nullopt, not 12.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

std::optional<double> wire_float(const Value& v) {
  std::optional<double> out = v.as_number();
  if (const std::string* s = v.as_str()) {
    // strtod needs a terminated string, which a view does not promise.
    const std::string t(trimmed(*s));
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    if (!t.empty() && end == t.c_str() + t.size()) out = d;
  }
  if (!out || !std::isfinite(*out)) return std::nullopt;
  return out;
}

std::optional<std::string> wire_text(const Value& v) {
  if (const std::string* s = v.as_str()) return *s;
  if (auto i = v.as_int()) return std::to_string(*i);
  return std::nullopt;
}

}  // namespace morevanth
