// The dispatcher of a connection's messages, chat and chat commands.
#include <fmt/core.h>

#include <algorithm>
#include <charconv>

#include "server/chat/chat_text.h"
#include "server/game/game_server.h"
#include "server/game/gameplay_rules.h"
#include "server/game/server_log.h"
#include "shared/item_registry.h"
#include "shared/messages.h"
#include "shared/protocol.h"

namespace morevanth {

namespace {

// The types let through by the dead check in handle_message. Chat is not among them, so a dead
// player cannot chat or run commands; a new message that must work while dead has to be added
// here.
bool allowed_while_dead(std::string_view type) {
  return type == msg::RESPAWN || type == msg::PING || type == msg::PONG || type == msg::CHUNK_REQUEST;
}

}  // namespace

// The checks run in a fixed order: a missing or non-string type is ignored without a reply, then
// the dead check applies, then the types served here are tried, and the rest goes to rules_. The
// session is held by value, so it outlives every await in this coroutine. The player pointer and
// the message reference have no such hold; the caller must keep both valid until it finishes.
asio::awaitable<void> GameServer::handle_message(std::shared_ptr<ClientSession> session, Player* player,
                                                 const Map& message) {
  const Value* type_value = message.find(field::TYPE);
  if (type_value == nullptr || type_value->as_str() == nullptr) co_return;
  const std::string& type = *type_value->as_str();
  if (player->is_dead && !allowed_while_dead(type)) co_return;

  // Movement is taken from the UDP inputs in apply_udp_moves, so a move arriving this way changes
  // nothing.
  if (type == msg::MOVE || type == msg::PONG) co_return;
  if (type == msg::PING) {
    session->connection->send(Protocol::pack(Map{{"type", std::string(msg::PONG)}}));
    co_return;
  }
  if (type == msg::CHAT) {
    co_await handle_chat(*session, *player, message);
    co_return;
  }
  if (type == msg::CHUNK_REQUEST) {
    auto serving = handle_chunk_request(session, message);
    co_await std::move(serving);
    co_return;
  }
  // Types unknown to this dispatcher end up here too.
  rules_->handle_request(type, *player, message);
}

// On a local host neither the secret nor the admin list is looked at. Elsewhere both must hold,
// and they are read again for each command, so clearing secret_verified takes effect with the
// session's next one.
bool GameServer::may_use_commands(const ClientSession& session) const {
  // A server bound to this machine only is a local game: its players run it.
  if (is_local_host(options_.host)) return true;
  // A listed name is only an admin when it is claimed and was logged in with its secret.
  if (!session.secret_verified) return false;
  return std::find(env_.admins.begin(), env_.admins.end(), session.username) != env_.admins.end();
}

asio::awaitable<void> GameServer::handle_chat(ClientSession& session, Player& player, const Map& message) {
  std::string text;
  // A numeric message is accepted and turned into text, so 42 becomes "42". The integer form is
  // tried before the floating one; a value of another kind leaves the text empty.
  if (const Value* v = message.find(field::MESSAGE)) {
    if (const std::string* s = v->as_str()) {
      text = *s;
    } else if (auto i = v->as_int()) {
      text = std::to_string(*i);
    } else if (auto d = v->as_number()) {
      text = fmt::format("{}", *d);
    }
  }
  text = clamp_chat_message(text);
  // The trimmed copy decides whether this is a command and is what the command parser gets.
  // Ordinary chat is broadcast from the clamped text, with its outer blanks as they were.
  const std::string command_text(trim_blanks(text));
  if (command_text.empty() || command_text[0] != '/') {
    broadcast(Map{{"type", std::string(msg::CHAT)},
                  {"player_id", player.id},
                  {"username", player.username},
                  {"message", text},
                  {"level", "info"},
                  {"timestamp", now_seconds()}});
    co_return;
  }
  co_await run_chat_command(session, player, command_text);
}

// The rights check comes before the switch, so it covers all commands at once. A player without
// rights gets the same reply as for a mistyped command and cannot tell from it whether the command
// exists.
asio::awaitable<void> GameServer::run_chat_command(ClientSession& session, Player& player,
                                                   const std::string& command_text) {
  const ChatCommand command = classify_chat_command(command_text);
  const std::vector<std::string> words = split_words(command_text);
  if (!may_use_commands(session)) {
    _send_private_chat_to_writer(session, "error", "chat.unknown_command", Map{{"command", command_text}},
                                 "");
    co_return;
  }
  switch (command) {
    case ChatCommand::Time: {
      // Stays empty both when the argument is missing and when it cannot be parsed, so one usage
      // reply serves both.
      std::optional<double> minutes;
      if (words.size() >= 2) minutes = parse_time_argument(words[1]);
      if (!minutes) {
        _send_private_chat_to_writer(session, "warning", "chat.time_usage", {}, "");
        co_return;
      }
      world_->set_game_time(wrap_game_time(*minutes));
      // Packed once for all sessions, with the time read back from the world, so clients get the
      // wrapped value and not the number that was typed.
      const std::string update =
          Protocol::pack(Map{{"type", std::string(msg::TIME_UPDATE)}, {"game_time", world_->game_time()}});
      for (auto& [id, s] : sessions_) {
        // Bytes are counted only for sends that report success.
        if (s->connection->send(update)) metrics_.record_bytes(Stream::TimeUpdate, update.size());
      }
      _send_private_chat_to_writer(session, "success", "chat.time_set",
                                   Map{{"time", format_clock(world_->game_time())}}, "");
      co_return;
    }
    case ChatCommand::Layer: {
      std::optional<int> target;
      // Only the exact words "0" and "1" count; "01" or "2" gets the usage reply.
      if (words.size() >= 2 && (words[1] == "0" || words[1] == "1")) target = words[1] == "1" ? 1 : 0;
      if (!target) {
        _send_private_chat_to_writer(session, "warning", "chat.layer_usage", {}, "");
        co_return;
      }
      // Copied before the await below, during which the player may move or be removed.
      const double x = player.x;
      const double y = player.y;
      const std::int64_t id = player.id;
      // The target layer's chunks may be near no player yet. Without the pins,
      // _cleanup_distant_chunks could unload them while the rest are still being made ready.
      const std::vector<ChunkKey> pins = _pin_chunks_around_point(x, y, *target, 1);
      co_await _ensure_chunks_ready_around_point(x, y, *target, 1);
      _unpin_chunks(pins);
      // Looked up again by id because the entity may be gone after the await. From here on use
      // current, not the player reference.
      Player* current = entities_->get_as<Player>(id);
      if (current == nullptr || session.cleaned_up) co_return;
      // Tests where the player stands now, which may differ from the x and y the chunks were
      // loaded around.
      if (!rules_->is_layer_switch_spot(current->x, current->y, *target)) {
        _send_private_chat_to_writer(session, "warning", "chat.layer_blocked", {}, "");
        co_return;
      }
      current->layer_id = *target;
      // Must follow the layer change, so that the entity is filed again with its new layer.
      entities_->refile_entity(id);
      _send_private_chat_to_writer(session, "success", "chat.layer_switched", Map{{"layer", *target}}, "");
      co_return;
    }
    case ChatCommand::Give: {
      const std::string& item_id = words[1];
      int quantity = 1;
      if (words.size() >= 3) {
        int q = 0;
        auto [ptr, ec] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), q);
        // The whole word must be a number. "5x" parses as 5 but leaves ptr at the x, and a value
        // too large for int sets ec; both keep the default of 1.
        if (ec == std::errc() && ptr == words[2].data() + words[2].size()) quantity = q;
      }
      try {
        ItemPtr item = get_item(item_id);
        if (!item) {
          _send_private_chat_to_writer(session, "error", "", {}, "Unknown item: " + item_id);
          co_return;
        }
        if (quantity > 0) player.inventory.add_item(item_id, quantity);
        _mark_inventory_dirty(player.id);
        _send_private_chat_to_writer(session, "success", "", Map{{"item", item->name}, {"qty", quantity}},
                                     fmt::format("Added {}x {} to inventory", quantity, item->name));
      } catch (const std::exception& e) {
        _send_private_chat_to_writer(session, "error", "", {}, std::string("Error: ") + e.what());
      }
      co_return;
    }
    case ChatCommand::Backup: {
      if (backup_running_) {
        _send_private_chat_to_writer(session, "warning", tr::CHAT_BACKUP_BUSY, {}, "");
        co_return;
      }
      auto backing_up = backup_world();
      // The coroutine waits here for the outcome, and an empty result means failure. Only the
      // session is used afterwards, not the player.
      const std::optional<std::string> file = co_await std::move(backing_up);
      if (file) {
        _send_private_chat_to_writer(session, "success", tr::CHAT_BACKUP_DONE,
                                     Map{{"file", "backups/" + *file}}, "");
      } else {
        _send_private_chat_to_writer(session, "error", tr::CHAT_BACKUP_FAILED, {}, "");
      }
      co_return;
    }
    case ChatCommand::Unclaim: {
      // The rest of the line is the name: names may hold blanks.
      const std::string name = sanitize_username(command_text.substr(words[0].size()));
      if (name.empty()) {
        _send_private_chat_to_writer(session, "warning", tr::CHAT_UNCLAIM_USAGE, {}, "");
        co_return;
      }
      std::optional<StoredAccount> account;
      // A lookup that throws is answered with its error, apart from the reply for a name that has
      // no account.
      try {
        account = accounts_->find(name);
      } catch (const std::exception& e) {
        _send_private_chat_to_writer(session, "error", "", {}, std::string("Error: ") + e.what());
        co_return;
      }
      if (!account) {
        _send_private_chat_to_writer(session, "warning", tr::CHAT_UNCLAIM_UNKNOWN, Map{{"name", name}}, "");
        co_return;
      }
      accounts_->release(name);
      // A player on that name now plays it unclaimed, without admin rights.
      for (auto& [id, other] : sessions_) {
        if (other->username == name) other->secret_verified = false;
      }
      request_commit();
      log_category(DiagnosticCategory::Players,
                   fmt::format("   Name \"{}\" released by {}", name, player.username));
      _send_private_chat_to_writer(session, "success", tr::CHAT_UNCLAIMED, Map{{"name", name}}, "");
      co_return;
    }
    case ChatCommand::None:
    case ChatCommand::Unknown:
      break;
  }
  // Reached only for None and Unknown; the other cases end in co_return.
  _send_private_chat_to_writer(session, "error", "chat.unknown_command", Map{{"command", command_text}}, "");
}

}  // namespace morevanth
