/*
 * Cleans and cuts text typed by players and interprets chat commands and times of day. Cutting and
 * name cleaning step through the text with utf8_sequence_at, where length 0 marks an invalid byte.
 * Times are minutes: parse_time_argument may return a value outside one day, which wrap_game_time
 * folds into 0 up to 1440 and format_clock prints as hours and minutes.
 */
#include "server/chat/chat_text.h"

#include <fmt/core.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "shared/utf8_text.h"

namespace morevanth {

namespace {

// Unlike std::isspace, this does not depend on the locale and accepts negative char values.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Stands in for each invalid byte in truncate_utf8; three bytes long, but counted there as one
// character.
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

std::optional<long long> parse_decimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::size_t start = 0;
  if (s[0] == '+') start = 1;  // "+5" reads as 5, like most integer parsers
  long long v = 0;
  const char* first = s.data() + start;
  const char* last = s.data() + s.size();
  if (first == last) return std::nullopt;
  auto [ptr, ec] = std::from_chars(first, last, v);
  // Text left over, as in "12a", fails as well as a number too large for long long.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return v;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  // The cast matters: passing a negative char to std::tolower is undefined behaviour.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    // Blanks at the end of the text leave i equal to start, and no empty word is added.
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

std::string truncate_utf8(std::string_view text, std::size_t max_chars) {
  std::string out;
  // A UTF-8 sequence has at most four bytes, so a huge text cut to a few characters does not
  // reserve its full size.
  out.reserve(std::min(text.size(), max_chars * 4));
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < text.size() && chars < max_chars) {
    char32_t cp = 0;
    std::size_t len = utf8_sequence_at(text, i, cp);
    if (len == 0) {
      out += REPLACEMENT;
      // Advancing by a single byte lets a valid sequence right after a broken one be recognised.
      i += 1;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
    ++chars;
  }
  return out;
}

namespace {

// Characters that change how the text around them is shown, or show nothing:
// with them one name can pose as another (U+202E turns "evil" into "live").
bool invisible_or_direction(char32_t cp) {
  return cp == 0x00AD || cp == 0x034F || cp == 0x061C || cp == 0x115F || cp == 0x1160 || cp == 0x17B4 ||
         cp == 0x17B5 || cp == 0x180E || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x206F) || cp == 0x3164 || cp == 0xFEFF || cp == 0xFFA0 ||
         (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0x1D173 && cp <= 0x1D17A) ||
         (cp >= 0xE0000 && cp <= 0xE007F);
}

}  // namespace

std::string sanitize_username(std::string_view raw) {
  // Look at no more than a bounded prefix: a multi-megabyte name is cut anyway.
  std::string_view bounded = raw.substr(0, std::min<std::size_t>(raw.size(), 4096));
  // Unwanted characters are removed before the length is counted, so they do not use up the name's
  // allowance.
  std::string cleaned;
  std::size_t i = 0;
  while (i < bounded.size()) {
    char32_t cp = 0;
    std::size_t len = utf8_sequence_at(bounded, i, cp);
    // Dropped here rather than replaced as in truncate_utf8, so a character split by the 4096-byte
    // bound leaves no mark in the name.
    if (len == 0) {
      i += 1;  // drop invalid bytes
      continue;
    }
    const bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
    if (!control && !invisible_or_direction(cp)) cleaned.append(bounded.substr(i, len));
    i += len;
  }
  // Trimmed again after the cut: a blank at the cut would otherwise end the name.
  return std::string(trim_blanks(truncate_utf8(trim_blanks(cleaned), MAX_USERNAME_CHARS)));
}

std::string clamp_chat_message(std::string_view raw) {
  return truncate_utf8(raw, MAX_CHAT_CHARS);
}

ChatCommand classify_chat_command(std::string_view command_text) {
  if (command_text.empty() || command_text[0] != '/') return ChatCommand::None;
  // These three match by prefix, whereas /backup and /unclaim must be the whole first word:
  // "/backups" is Unknown.
  if (command_text.starts_with("/time")) return ChatCommand::Time;
  if (command_text.starts_with("/layer")) return ChatCommand::Layer;
  if (command_text.starts_with("/give")) {
    // Alone, /give is not a command at all.
    if (split_words(command_text).size() < 2) return ChatCommand::Unknown;
    return ChatCommand::Give;
  }
  if (const auto words = split_words(command_text); !words.empty()) {
    if (words[0] == "/backup") return ChatCommand::Backup;
    if (words[0] == "/unclaim") return ChatCommand::Unclaim;
  }
  return ChatCommand::Unknown;
}

std::optional<double> parse_time_argument(std::string_view word) {
  const std::string w = lower_ascii(trim_blanks(word));
  if (w == "night" || w == "noc") return 1320.0;
  if (w == "day" || w == "den") return 720.0;
  if (w == "dusk" || w == "soumrak") return 1080.0;
  if (w == "dawn" || w == "svitani" || w == "sv\xC3\xADt\xC3\xA1n\xC3\xAD") return 360.0;
  // With a colon both parts must be numbers within a day: "6:30" gives 390, while "24:00" is
  // refused.
  if (auto colon = w.find(':'); colon != std::string::npos) {
    auto hour = parse_decimal(std::string_view(w).substr(0, colon));
    auto minute = parse_decimal(std::string_view(w).substr(colon + 1));
    if (!hour || !minute) return std::nullopt;
    if (*hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) return std::nullopt;
    return static_cast<double>(*hour * 60 + *minute);
  }
  // A bare number up to 24 means hours and a larger one minutes: "6" gives 360, "90" stays 90.
  // Negative numbers are hours too, so "-1" gives -60, which wrap_game_time turns into 1380.
  auto v = parse_decimal(w);
  if (!v) return std::nullopt;
  // Guard the multiplication; any such value wraps into the day anyway.
  if (*v <= 24) {
    if (*v < -1000000000LL) return std::nullopt;
    return static_cast<double>(*v) * 60.0;
  }
  return static_cast<double>(*v);
}

std::string format_clock(double game_time) {
  if (!std::isfinite(game_time)) return "--:--";
  // Floor, not truncation, makes times before zero count back from midnight: -30 gives hour -1,
  // shown as 23, and minute -30, shown as 30.
  const auto hours = static_cast<long long>(std::floor(game_time / 60.0));
  const auto minutes = static_cast<long long>(std::floor(std::fmod(game_time, 60.0)));
  const long long h = ((hours % 24) + 24) % 24;
  const long long m = ((minutes % 60) + 60) % 60;
  return fmt::format("{:02d}:{:02d}", h, m);
}

double wrap_game_time(double minutes) {
  if (!std::isfinite(minutes)) return 0.0;
  double r = std::fmod(minutes, 1440.0);
  if (r < 0) r += 1440.0;
  // A tiny negative remainder plus 1440 can round to exactly 1440, which would break the rule that
  // the result stays below it.
  if (r >= 1440.0) r = 0.0;
  return r;
}

}  // namespace morevanth
