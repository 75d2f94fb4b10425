/*
 * Fills named placeholders by walking the pattern from brace to brace, copying the text between
 * them. Each placeholder is split into a name and options; parse_options() checks the options and
 * rebuilds them with capped numbers, and append_value() formats the parameter with that rebuilt
 * text, never with the caller's. A failure at any stage discards the partly filled text and gives
 * nothing.
 */
#include "client/services/text_format.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace morevanth {
namespace {

// Unlike std::isdigit, this accepts negative char values and does not depend on the locale.
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Length in bytes of the UTF-8 sequence led by `lead` (1 for anything invalid).
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  // Bytes above 0xF4 land here too and count as 1, as do stray continuation bytes (0x80 to 0xBF)
  // further down.
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Reads a run of digits, saturating far above any cap.
int read_number(std::string_view options, std::size_t& pos) {
  int value = 0;
  while (pos < options.size() && is_digit(options[pos])) {
    // The cap is applied at each digit, so the largest intermediate value is 10,000,009 and an int
    // cannot overflow however long the run. The remaining digits are still consumed.
    value = std::min(value * 10 + (options[pos] - '0'), 1'000'000);
    ++pos;
  }
  return value;
}

struct ParsedOptions {
  std::string text;  // the options rebuilt with capped numbers
  char type = '\0';  // presentation type, '\0' when none
};

// Checks a format options
//   [[fill]align][sign]["#"]["0"][width]["." precision][type]
// and rebuilds it with width and precision capped. Nothing for anything the
// formatter does not support (grouping, '=' alignment, nested fields, '%').
std::optional<ParsedOptions> parse_options(std::string_view options) {
  constexpr std::string_view aligns = "<>^";
  constexpr std::string_view types = "bcdeEfFgGosxX";
  ParsedOptions out;
  std::size_t pos = 0;
  if (!options.empty()) {
    const std::size_t fill_len =
        std::min(utf8_length(static_cast<unsigned char>(options[0])), options.size());
    // Tried before a bare alignment because an alignment sign can itself be the fill: "<<5" fills
    // with '<', while "<5" has no sign in second place and falls to the next branch.
    if (options.size() > fill_len && aligns.find(options[fill_len]) != std::string_view::npos) {
      const std::string_view fill = options.substr(0, fill_len);
      if (fill == "{" || fill == "}") return std::nullopt;
      out.text.append(fill);
      out.text.push_back(options[fill_len]);
      pos = fill_len + 1;
    } else if (aligns.find(options[0]) != std::string_view::npos) {
      out.text.push_back(options[0]);
      pos = 1;
    }
  }
  if (pos < options.size() && (options[pos] == '+' || options[pos] == '-' || options[pos] == ' '))
    out.text.push_back(options[pos++]);
  if (pos < options.size() && options[pos] == '#') out.text.push_back(options[pos++]);
  if (pos < options.size() && options[pos] == '0') out.text.push_back(options[pos++]);
  if (pos < options.size() && is_digit(options[pos])) {
    // A width of 300 becomes 256. A leading '0' was already taken as the zero-padding flag, so
    // "05" is that flag and width 5.
    out.text += std::to_string(std::min(read_number(options, pos), MAX_FORMAT_WIDTH));
  }
  if (pos < options.size() && options[pos] == '.') {
    ++pos;
    // A point needs digits after it, so ".f" is refused here.
    if (pos >= options.size() || !is_digit(options[pos])) return std::nullopt;
    out.text += '.';
    out.text += std::to_string(std::min(read_number(options, pos), MAX_FORMAT_PRECISION));
  }
  if (pos < options.size() && types.find(options[pos]) != std::string_view::npos) {
    out.type = options[pos];
    out.text.push_back(options[pos++]);
  }
  // Whatever is left over was not understood: the ',' in "5,d" stops the parse and refuses the
  // whole placeholder.
  if (pos != options.size()) return std::nullopt;
  return out;
}

bool is_real_type(char type) {
  return type == 'e' || type == 'E' || type == 'f' || type == 'F' || type == 'g' || type == 'G';
}

// Formats one parameter; throws fmt::format_error when value and options do not fit.
void append_value(std::string& out, const Value& value, const ParsedOptions& options) {
  const std::string pattern = "{:" + options.text + "}";
  auto sink = std::back_inserter(out);
  switch (value.kind()) {
    case Value::Kind::Str:
      fmt::format_to(sink, fmt::runtime(pattern), *value.as_str());
      return;
    case Value::Kind::Int:
      // A whole number shown with a real presentation ("{hp:.1f}" given 5) reads as that real.
      if (is_real_type(options.type)) {
        fmt::format_to(sink, fmt::runtime(pattern), static_cast<double>(value.raw_int()));
      } else {
        fmt::format_to(sink, fmt::runtime(pattern), value.raw_int());
      }
      return;
    case Value::Kind::UInt:
      if (is_real_type(options.type)) {
        fmt::format_to(sink, fmt::runtime(pattern), static_cast<double>(value.raw_uint()));
      } else {
        fmt::format_to(sink, fmt::runtime(pattern), value.raw_uint());
      }
      return;
    case Value::Kind::Float:
      fmt::format_to(sink, fmt::runtime(pattern), value.raw_float());
      return;
    case Value::Kind::Bool:
      fmt::format_to(sink, fmt::runtime(pattern), value.raw_bool());
      return;
    case Value::Kind::Nil:
      // Formatted as empty text, so a width still pads: "{x:>3}" gives three spaces.
      fmt::format_to(sink, fmt::runtime(pattern), std::string_view{});
      return;
    default:
      fmt::format_to(sink, fmt::runtime(pattern), to_debug_string(value));
      return;
  }
}

}  // namespace

// For "{qty:>3}" with qty 7 the name is "qty" and the options are ">3", so fmt gets "{:>3}" and
// two spaces and a 7 are appended.
std::optional<std::string> format_named(std::string_view pattern, const Map& params) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t pos = 0;
  try {
    while (pos < pattern.size()) {
      const std::size_t brace = pattern.find_first_of("{}", pos);
      if (brace == std::string_view::npos) {
        out.append(pattern.substr(pos));
        break;
      }
      out.append(pattern.substr(pos, brace - pos));
      const char c = pattern[brace];
      // Doubled braces are tested before a placeholder is opened, so "{{name}}" comes out as the
      // literal "{name}".
      if (brace + 1 < pattern.size() && pattern[brace + 1] == c) {
        out.push_back(c);  // "{{" or "}}"
        pos = brace + 2;
        continue;
      }
      if (c == '}') return std::nullopt;  // a lone closing brace
      // Searching for either brace makes a nested '{' show up before the closing one, which
      // refuses the pattern.
      const std::size_t close = pattern.find_first_of("{}", brace + 1);
      if (close == std::string_view::npos || pattern[close] != '}') return std::nullopt;
      const std::string_view field = pattern.substr(brace + 1, close - brace - 1);
      const std::size_t colon = field.find(':');
      const std::string_view name = field.substr(0, colon);
      const std::string_view options =
          colon == std::string_view::npos ? std::string_view{} : field.substr(colon + 1);
      const Value* value = params.find(name);
      // An empty name is refused, so "{}" does not work as a positional placeholder.
      if (name.empty() || value == nullptr) return std::nullopt;
      const std::optional<ParsedOptions> parsed = parse_options(options);
      if (!parsed) return std::nullopt;
      append_value(out, *value, *parsed);
      pos = close + 1;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return out;
}

}  // namespace morevanth
