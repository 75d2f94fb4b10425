// UTF-8 text by code points: what a text field, a search box or a name cut
// needs so that editing never splits a character. Decoding is lenient: a byte
// that does not start a valid sequence reads as U+FFFD, so hostile text is
// safe to pass through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morevanth {

std::u32string utf8_decode(std::string_view text);
// The length (1 to 4) of the valid sequence that starts at text[i], with its
// code point in `code_point`; 0 when none starts there (a stray or missing
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a
// sequence cut by the end). For checks that reject or drop what is not clean.
std::size_t utf8_sequence_at(std::string_view text, std::size_t i, char32_t& code_point);
std::string utf8_encode(std::u32string_view code_points);
// Appends one code point (an invalid one as U+FFFD).
void utf8_append(std::string& out, char32_t code_point);

std::size_t utf8_length(std::string_view text);
// The first `max_code_points` code points.
std::string utf8_prefix(std::string_view text, std::size_t max_code_points);
// Removes the last code point (nothing happens to an empty text).
void utf8_pop_back(std::string& text);

// Appends the printable code points of typed text (control characters,
// DEL and undecodable bytes are dropped); true when anything was added.
bool utf8_append_printable(std::string& out, std::string_view typed);

// Lower case for ASCII, Latin-1 and Latin Extended-A (Czech, Slovak, Polish,
// German, French...): enough for item names and searches in our languages.
char32_t lower_code_point(char32_t c);
std::string utf8_lower(std::string_view text);

}  // namespace morevanth
