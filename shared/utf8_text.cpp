/*
 * Reads and edits UTF-8 one code point at a time. Decoding goes through next_code_point, which
 * always moves forward by at least one byte, so the loops built on it end on any input. Encoding
 * goes through utf8_append. Functions that re-encode turn malformed bytes into U+FFFD, while
 * utf8_prefix and utf8_pop_back cut the original bytes and leave the rest as they were.
 */
#include "shared/utf8_text.h"

namespace morevanth {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes the code point at `i` and advances `i` past it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t cp = 0;
  // Smallest code point that needs this many bytes; a lower result is an overlong form and is
  // refused below.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return REPLACEMENT;
  }
  if (i + static_cast<std::size_t>(extra) >= s.size()) {  // cut short by the end of the text
    ++i;
    return REPLACEMENT;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      // Skips the lead byte only, so the bytes after it are decoded afresh: E2 41 42 gives U+FFFD,
      // "A", "B".
      ++i;
      return REPLACEMENT;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // From here the sequence is consumed whole, so an overlong C0 80 yields one U+FFFD, not two.
  i += static_cast<std::size_t>(extra) + 1;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return REPLACEMENT;
  return cp;
}

}  // namespace

std::size_t utf8_sequence_at(std::string_view text, std::size_t i, char32_t& code_point) {
  if (i >= text.size()) return 0;
  std::size_t next = i;
  const char32_t cp = next_code_point(text, next);
  // A replacement character decoded from its own three bytes is valid text.
  if (cp == REPLACEMENT && text.substr(i, 3) != "\xEF\xBF\xBD") return 0;
  code_point = cp;
  return next - i;
}

std::u32string utf8_decode(std::string_view text) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is an upper bound.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(next_code_point(text, i));
  return out;
}

void utf8_append(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = REPLACEMENT;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8_encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) utf8_append(out, c);
  return out;
}

std::size_t utf8_length(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) next_code_point(text, i);
  return n;
}

std::string utf8_prefix(std::string_view text, std::size_t max_code_points) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < max_code_points && i < text.size(); ++n) next_code_point(text, i);
  return std::string(text.substr(0, i));
}

void utf8_pop_back(std::string& text) {
  if (text.empty()) return;
  // Step back over continuation bytes, at most three, to the start of the last sequence.
  std::size_t start = text.size() - 1;
  for (int k = 0; k < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++k)
    --start;
  // A lone or broken tail: only drop what decodes as one code point from there.
  std::size_t end = start;
  next_code_point(text, end);
  // For 61 C3 A9 the step back lands on C3, which decodes up to the end, and both bytes go. For 61
  // 80 it lands on 61, which decodes short of the end, so only the stray 80 is removed.
  if (end != text.size()) start = text.size() - 1;
  text.erase(start);
}

bool utf8_append_printable(std::string& out, std::string_view typed) {
  bool added = false;
  for (std::size_t i = 0; i < typed.size();) {
    const char32_t c = next_code_point(typed, i);
    // Undecodable bytes arrive as U+FFFD, so a genuinely typed U+FFFD is dropped as well.
    if (c < 32 || c == 0x7F || c == REPLACEMENT) continue;
    utf8_append(out, c);
    added = true;
  }
  return added;
}

char32_t lower_code_point(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;  // À..Þ without ×
  if (c < 0x100 || c > 0x17F) return c;
  // This and the next case break the pair pattern below, where both, being even, would map to the
  // following code point.
  if (c == 0x130) return U'i';  // İ
  if (c == 0x178) return 0xFF;  // Ÿ
  // Latin Extended-A pairs capital/small: even/odd in 0100..0137 and 014A..0177,
  // odd/even in 0139..0148 and 0179..017E.
  if ((c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c % 2 == 0) ? c + 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
  // Left over are 0x138, 0x149 and 0x17F, which belong to no pair. Among the pairs, 0x10C is even
  // and gives 0x10D, while 0x17D is odd and gives 0x17E.
  return c;
}

std::string utf8_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The byte length can change, as U+0130 shrinks from two bytes to one, so offsets into the
  // result do not match the input.
  for (std::size_t i = 0; i < text.size();) utf8_append(out, lower_code_point(next_code_point(text, i)));
  return out;
}

}  // namespace morevanth
