// Colours as four 8-bit channels, the form every batch's vertices carry.
#pragma once

#include <cstdint>

namespace morevanth::gfx {

struct Color {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;

  friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr Color kWhite{255, 255, 255, 255};
inline constexpr Color kBlack{0, 0, 0, 255};
inline constexpr Color kTransparent{0, 0, 0, 0};

// How a pass combines what it draws with what is already there.
enum class BlendMode {
  kOpaque,    // no blending: the source replaces the destination
  kAlpha,     // source over destination by the source's alpha
  kAdditive,  // source times its alpha added to the destination (lights)
  kMultiply,  // destination times the source colour (darkening a finished image)
};

}  // namespace morevanth::gfx
