/*
 * Supplies variable lookups over the process or a map, and the strict text readers used on their
 * values. The readers trim blanks first and accept a text only as a whole, so a number followed by
 * other characters gives nothing. Values too large for the result type are still accepted and
 * saturate.
 */
#include "shared/environment.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>

namespace morevanth {

EnvironmentLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // The copy provides the terminating NUL that getenv needs and a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

EnvironmentLookup map_environment(const EnvironmentMap& variables) {
  // The map is captured by reference, so later changes to it show up in lookups.
  return [&variables](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool is_switch_on(std::string_view text) {
  std::string lowered(trim_blanks(text));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered == "1" || lowered == "true" || lowered == "yes" || lowered == "on";
}

bool switch_enabled(const std::optional<std::string>& text) {
  return text && is_switch_on(std::string_view(*text));
}

std::optional<std::int64_t> parse_integer_text(std::string_view text) {
  text = trim_blanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::int64_t magnitude = 0;
  bool saturated = false;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tests before multiplying, because signed overflow is undefined. After 922337203685477580 a
    // digit 7 still fits and reaches the maximum exactly, while an 8 saturates.
    if (saturated || magnitude > (max - digit) / 10) {
      saturated = true;
      // The scan goes on after saturation so that a stray character further along still rejects
      // the text.
      continue;
    }
    magnitude = magnitude * 10 + digit;
  }
  // The lowest 64-bit value arrives here too: its magnitude is one above the maximum, and
  // saturating gives exactly that value.
  if (saturated) return negative ? std::numeric_limits<std::int64_t>::min() : max;
  return negative ? -magnitude : magnitude;
}

std::optional<double> parse_real_text(std::string_view text) {
  text = trim_blanks(text);
  bool negative = false;
  // The sign is taken off by hand because from_chars does not accept a leading '+'.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A second sign ("+-1") is not a number.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects trailing characters such as the "x" in "1.5x".
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // The text is a valid number beyond double's range: strtod saturates it to
    // infinity or zero.
    value = std::strtod(std::string(text).c_str(), nullptr);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace morevanth
