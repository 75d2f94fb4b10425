// UTF-8 to code points for text layout. Malformed input (bad bytes, overlong
// forms, surrogates, values past U+10FFFF, cut sequences) becomes U+FFFD, one per
// bad sequence, so any byte string can be laid out.
#pragma once

#include <string>
#include <string_view>

namespace morevanth::gfx {

inline constexpr char32_t kReplacementChar = 0xFFFD;

std::u32string decode_utf8(std::string_view text);

}  // namespace morevanth::gfx
