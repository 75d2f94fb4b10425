// Checks on values the server sends before they change anything: texts shown to
// the player, identifiers that end up in asset paths, positions and clock values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/value.h"

namespace morevanth {

// Positions beyond this many pixels from the origin are treated as corrupt.
inline constexpr double MAX_WORLD_COORDINATE = 1.0e9;
inline constexpr std::size_t MAX_CHAT_TEXT_BYTES = 512;
inline constexpr std::size_t MAX_CHAT_NAME_BYTES = 64;

// [a-z0-9_]{1,64}: safe as one path component.
bool is_safe_asset_id(std::string_view id);

// A translation key: [A-Za-z0-9_.-]{1,128}.
bool is_safe_translation_key(std::string_view key);

// Valid UTF-8 without control characters (C0, DEL, C1) or text-direction
// overrides, cut at a character boundary to at most max_bytes. Invalid bytes
// become U+FFFD; tabs and line breaks become spaces.
std::string sanitize_display_text(std::string_view text, std::size_t max_bytes);

// A finite coordinate within MAX_WORLD_COORDINATE.
bool is_sane_coordinate(double v);
// A number read from the map: nothing when absent, not a number or not finite.
std::optional<double> finite_number(const Map& map, std::string_view key);
// An integer read from the map (nothing for any other kind).
std::optional<std::int64_t> int_field(const Map& map, std::string_view key);
// A position pair that is present and sane, or nothing.
std::optional<std::pair<double, double>> sane_position(const Map& map, std::string_view kx,
                                                       std::string_view ky);

// A game time folded into [0, 1440); nothing when not finite.
std::optional<double> normalize_game_time(double minutes);

}  // namespace morevanth
