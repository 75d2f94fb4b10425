// Parsing of chat lines and chat commands, free of any server state so every
// rule can be checked on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/environment.h"

namespace morevanth {

inline constexpr std::size_t MAX_USERNAME_CHARS = 32;
inline constexpr std::size_t MAX_CHAT_CHARS = 256;

// Splits at runs of blanks; no empty words.
std::vector<std::string> split_words(std::string_view text);

// At most `max_chars` UTF-8 characters of `text`, never cutting a character in half.
// Invalid UTF-8 bytes are replaced by U+FFFD first, so a cut text is always valid.
std::string truncate_utf8(std::string_view text, std::size_t max_chars);

// A login name as stored and shown: control characters removed, surrounding blanks
// trimmed, cut to 32 characters. Empty when nothing usable remains.
std::string sanitize_username(std::string_view raw);

// A chat line as broadcast: cut to 256 characters (blanks kept as sent).
std::string clamp_chat_message(std::string_view raw);

enum class ChatCommand { None, Time, Layer, Give, Backup, Unclaim, Unknown };

// Commands are recognised by prefix in the order /time, /layer, /give, so "/timer 5"
// counts as /time; /backup and /unclaim only as the whole first word (an
// operator command should not fire on a typo). `command_text` is the trimmed chat text.
ChatCommand classify_chat_command(std::string_view command_text);

// The game time an argument of /time names: night/noc 1320, day/den 720,
// dusk/soumrak 1080, dawn/svitani/svítání 360, "H:M" with 0<=H<=23 and 0<=M<=59,
// an integer v (hours when v <= 24, minutes above). Nothing for anything else.
std::optional<double> parse_time_argument(std::string_view word);

// "HH:MM" of a game time; "--:--" when it is not a finite number.
std::string format_clock(double game_time);

// Game time brought into [0, 1440) as a non-negative remainder.
double wrap_game_time(double minutes);

}  // namespace morevanth
