// The keycodes and modifier bits the headless rules react to, with the values
// the window reports (SDL's). The window component checks them against SDL's
// own names at compile time, so the rules need no SDL header.
#pragma once

#include <cstdint>

namespace morevanth::keys {

inline constexpr std::int32_t RETURN = '\r';
inline constexpr std::int32_t ESCAPE = 27;
inline constexpr std::int32_t BACKSPACE = 8;
inline constexpr std::int32_t UP = 0x40000052;
inline constexpr std::int32_t DOWN = 0x40000051;
inline constexpr std::int32_t KP_ENTER = 0x40000058;
inline constexpr std::int32_t KP_PLUS = 0x40000057;
inline constexpr std::int32_t KP_MINUS = 0x40000056;
inline constexpr std::int32_t F3 = 0x4000003C;
inline constexpr std::int32_t F4 = 0x4000003D;
inline constexpr std::int32_t F5 = 0x4000003E;
inline constexpr std::int32_t PLUS = '+';
inline constexpr std::int32_t EQUALS = '=';
inline constexpr std::int32_t MINUS = '-';

// Letters arrive lower case, as the window reports them.
constexpr std::int32_t letter(char c) {
  return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

inline constexpr std::uint16_t MOD_SHIFT = 0x0003;
inline constexpr std::uint16_t MOD_CTRL = 0x00C0;
inline constexpr std::uint16_t MOD_GUI = 0x0C00;  // Command on a Mac

}  // namespace morevanth::keys
