// Which chat lines are on screen. While the chat line is open the last 15 show;
// otherwise the last 5 that arrived less than 10 s ago, timed from when this
// client received them.
#pragma once

#include <cstddef>
#include <vector>

#include "client/view/game_view_state.h"

namespace morevanth {

inline constexpr std::size_t kChatLinesWhileTyping = 15;
inline constexpr double kChatShowSeconds = 10.0;

// Indices into chat.messages, oldest first (the newest is drawn at the bottom).
std::vector<std::size_t> visible_chat_lines(const ChatState& chat, double now_s);

}  // namespace morevanth
