/*
 * Turns a login object into a player name. With 4 players connected and no usable `username`, the
 * number appended to the default prefix is 5; a non-map alone yields nothing.
 */
#include "server/chat/login_name.h"

#include <fmt/core.h>

#include "server/chat/chat_text.h"
#include "shared/messages.h"

namespace morevanth {

std::optional<std::string> login_username(const Value& login, std::size_t connected_players) {
  const Map* map = login.as_map();
  if (map == nullptr) return std::nullopt;
  std::string username;
  if (const Value* u = map->find(field::USERNAME); u != nullptr && u->as_str() != nullptr) {
    username = sanitize_username(*u->as_str());
  }
  if (username.empty()) username = fmt::format("{}{}", wire::DEFAULT_USERNAME_PREFIX, connected_players + 1);
  return username;
}

}  // namespace morevanth
