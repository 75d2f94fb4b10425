// What the server reads from a connection's first object: the player name the
// login map asks for. Free of server state so hostile logins can be checked alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "shared/value.h"

namespace morevanth {

// The name of the player a login object asks to play: its `username` text,
// sanitised (sanitize_username); when that is absent, not a text or empty after
// sanitising, "Player" followed by connected_players + 1. Nothing when the
// login is not a map, which refuses the connection.
std::optional<std::string> login_username(const Value& login, std::size_t connected_players);

}  // namespace morevanth
