// Connections: login and join, the read loop, disconnect clean-up, and the two
// ways of writing to players outside replication (broadcast, private lines).
#include <fmt/core.h>
#include <openssl/rand.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <cstdio>

#include "server/chat/login_name.h"
#include "server/game/game_server.h"
#include "server/game/gameplay_rules.h"
#include "server/game/server_log.h"
#include "shared/constants.h"
#include "shared/inventory.h"
#include "shared/messages.h"
#include "shared/protocol.h"

namespace morevanth {

namespace {

constexpr std::size_t READ_CHUNK = 4096;
// The whole login (every read until the login map is decoded), not each read.
constexpr auto LOGIN_TIMEOUT = std::chrono::milliseconds(5000);
// A quiet connection is not dropped after this time; it is sent a ping and read again.
constexpr auto IDLE_READ_TIMEOUT = std::chrono::milliseconds(60000);
constexpr std::string_view STARTER_TOOLS[] = {"tool_scrap_axe", "tool_scrap_pickaxe", "tool_scrap_drill"};

// Sixteen random bytes become 32 hex digits; the fixed width of two keeps leading zeros, so 0x0a
// is written "0a".
std::string random_token() {
  unsigned char bytes[16];
  // There is no weaker fallback: the exception ends the login, whose handler removes the new
  // entity and closes the connection.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("secure random source unavailable");
  std::string out;
  out.reserve(32);
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

// Ordinary ways for a connection to end. The answer only decides whether the read loop logs the
// error; the loop ends in either case.
bool is_quiet_disconnect(const std::error_code& ec) {
  return ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
         ec == asio::error::connection_aborted || ec == asio::error::operation_aborted ||
         ec == asio::error::bad_descriptor;
}

std::string in_quotes(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

// Finds joined players only: sessions_ is filled once the welcome has been sent and emptied by
// disconnect_cleanup. Null means the player is not connected.
std::shared_ptr<ClientSession> GameServer::_writer_for_player_id(std::int64_t player_id) const {
  auto it = sessions_.find(player_id);
  if (it == sessions_.end()) return nullptr;
  return it->second;
}

// Carries one connection through its whole life: slot, login map, account check, loading or
// creating the player, welcome, registration, read loop and clean-up. Other coroutines can run at
// each co_await, so running_ and the session's state are checked again after several of them.
asio::awaitable<void> GameServer::handle_client(asio::ip::tcp::socket socket) {
  std::error_code address_error;
  // The overload with an error code is used because the peer may already be gone, and that must
  // not throw outside the try blocks.
  const std::string address = socket.remote_endpoint(address_error).address().to_string();
  // Until its login map is read, a connection holds one of a bounded number of slots
  // (overall and per address); without a free one it is closed at once.
  if (!prelogin_slots_->try_take(address)) {
    std::error_code ec;
    socket.close(ec);
    co_return;
  }
  PreLoginSlotHold slot(prelogin_slots_, address);
  auto connection = std::make_shared<TcpConnection>(std::move(socket));
  auto session = std::make_shared<ClientSession>();
  session->connection = connection;
  session->address = address;
  log_category(DiagnosticCategory::Players, "👤 New connection from " + connection->peer());

  std::vector<char> buffer(READ_CHUNK);
  // Stays null until the entity exists, which tells the handler below whether there is one to
  // remove.
  Player* player = nullptr;
  try {
    // Login: the first decoded object; anything after it in the same reads is dropped.
    StreamDecoder login_decoder = Protocol::create_unpacker();
    Value login;
    bool have_login = false;
    const auto login_deadline = std::chrono::steady_clock::now() + LOGIN_TIMEOUT;
    while (!have_login) {
      // Each read gets only what remains of the deadline: after 3200 ms of slow input the next
      // read may take 1800 ms. Sending a byte at a time therefore gains no extra time.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          login_deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        connection->close();
        co_return;
      }
      ReadOutcome r = co_await connection->read_some(buffer.data(), buffer.size(), left);
      if (r.kind != ReadOutcome::Kind::Data) {
        connection->close();
        co_return;
      }
      login_decoder.feed(buffer.data(), r.size);
      DecodeStatus st = login_decoder.next(login);
      // Any status other than Ok or Error leaves the loop running, to read more bytes for the same
      // object.
      if (st == DecodeStatus::Ok) have_login = true;
      if (st == DecodeStatus::Error) throw std::runtime_error(std::string(login_decoder.error_text()));
    }
    // The login is read: what follows is bounded by the login's own limits.
    slot.release();
    if (!running_) {
      connection->close();
      co_return;
    }
    std::optional<std::string> requested = login_username(login, sessions_.size());
    if (!requested) throw std::runtime_error("login is not a map");
    const std::string username = std::move(*requested);
    session->features = login_features(login);

    // Created and awaited in two statements for the g++ 12 reason noted in check_account.
    auto checking = check_account(*session, username, login_secret(login));
    const std::string refusal = co_await std::move(checking);
    login = Value();  // the secret goes with it
    if (!running_) {
      connection->close();
      co_return;
    }
    // An empty string means the login is accepted; anything else is the message key of the
    // refusal.
    if (!refusal.empty()) {
      refuse_login(*session, username, refusal);
      // Closing waits for the drain, so that the queued refusal can still reach the client.
      co_await connection->drain();
      connection->close();
      co_return;
    }

    // One live copy per name: an older connection of the same player is saved
    // and closed before this one loads the record.
    for (auto& [id, other] : sessions_) {
      if (other->username == username && !other->cleaned_up) {
        // This copy keeps the older session alive while disconnect_cleanup erases its entry from
        // sessions_. The erase also invalidates the loop's position, so the loop must be left
        // right after.
        auto older = other;
        disconnect_cleanup(*older, true);
        older->connection->close();
        break;
      }
    }

    // Loaded only after the clean-up above, which may just have put a newer record of the same
    // name into departed_players_.
    std::optional<StoredPlayer> saved = load_player_record(username);
    double x = 0.0;
    double y = 0.0;
    if (saved) {
      x = saved->x;
      y = saved->y;
      log_category(DiagnosticCategory::Players,
                   fmt::format("   Player {} returning (ID will be assigned, last pos: {:.0f}, {:.0f})",
                               in_quotes(username), x, y));
    } else {
      std::tie(x, y) = world_->get_spawn_position();
      log_category(DiagnosticCategory::Players,
                   fmt::format("   New player {} spawning at default position", in_quotes(username)));
    }
    auto owned = std::make_unique<Player>(x, y, username);
    if (saved) owned->layer_id = saved->layer_id;
    const std::int64_t player_id = entities_->add_entity(std::move(owned));
    // The entity store owns the player from here on; this pointer is a plain view of it.
    player = entities_->get_as<Player>(player_id);
    session->player_id = player_id;
    session->username = username;

    if (saved) {
      // Saved data that is not a map is treated as empty, so the player keeps its starting values.
      const Map* data = saved->data.as_map();
      const Map empty;
      const Map& d = data != nullptr ? *data : empty;
      // Overwrites the target only with a finite number; a missing or unusable entry keeps the
      // value the player was built with.
      auto number = [&](std::string_view key, double& target) {
        if (const Value* v = d.find(key)) {
          if (auto n = v->as_number(); n && std::isfinite(*n)) target = *n;
        }
      };
      number("health", player->health);
      number("hunger", player->hunger);
      number("radiation", player->radiation);
      number("cold", player->cold);
      if (const Value* v = d.find("layer_id")) {
        // Only layers 0 and 1 are taken from the data; otherwise the layer set from the record
        // above stands.
        if (auto l = v->as_int(); l && (*l == 0 || *l == 1)) player->layer_id = static_cast<int>(*l);
      }
      player->starter_tools_given = d.get_bool("starter_tools_given", false);
      // A missing, empty or unreadable inventory leaves the new player's own inventory in place.
      if (const Value* inv = d.find("inventory");
          inv != nullptr && inv->as_map() != nullptr && !inv->as_map()->empty()) {
        if (auto restored = inventory_from_value(*inv)) player->inventory = std::move(*restored);
      }
      player->deaths = d.get_int("deaths", 0);
      player->total_playtime_seconds = d.get_number("total_playtime_seconds", 0.0);
      // A record without the flag whose inventory already holds all three tools is marked as
      // served.
      if (!player->starter_tools_given) {
        bool all = true;
        for (auto tool : STARTER_TOOLS) all = all && player->inventory.has_item(tool);
        if (all) player->starter_tools_given = true;
      }
    } else {
      // Only a new player starts from the exposure at its position, scaled to the maximum and
      // rounded down; a returning one keeps its saved levels.
      auto [radiation, cold] = rules_->exposure_at(player->x, player->y);
      player->radiation = std::floor(radiation * MAX_RADIATION);
      player->cold = std::floor(cold * MAX_COLD);
      player->starter_tools_given = false;
    }

    // Each tool is checked on its own, so someone holding two of the three gets just the third.
    // Once the flag is set, tools lost later are not replaced at login.
    if (!player->starter_tools_given) {
      bool added = false;
      for (auto tool : STARTER_TOOLS) {
        if (!player->inventory.has_item(tool)) {
          if (player->inventory.add_item(tool, 1) == 0) added = true;
        }
      }
      player->starter_tools_given = true;
      // Marking the inventory and asking for a commit is needed only if something was really
      // added.
      if (added) {
        _mark_inventory_dirty(player_id);
        request_commit();
      }
    }

    // Start of this session's playing time, added to the total by disconnect_cleanup.
    player->play_start_time = now_seconds();

    // Comes before the welcome map is built, so the position and health sent are those after any
    // respawn.
    rules_->auto_respawn(*player);
    log_category(DiagnosticCategory::Players,
                 fmt::format("   Player {} joined (ID: {})", in_quotes(username), player_id));

    const std::string token = random_token();
    Map welcome{{"type", std::string(msg::WELCOME)},
                {"player_id", player_id},
                {"spawn_x", player->x},
                {"spawn_y", player->y},
                {"world_seed", seed_},
                {"biome_id", world_->generator().biome_id},
                {"health", player->health},
                {"max_health", player->max_health},
                {"hunger", player->hunger},
                {"radiation", player->radiation},
                {"cold", player->cold}};
    if (udp_ && udp_->running()) {
      // The token is registered before the welcome carries it out, so it is known by the time the
      // client can use it. Without UDP running, both fields are left out.
      udp_->set_token(player_id, token);
      welcome.set("udp_port", udp_->port());
      welcome.set("udp_token", token);
    }
    connection->send(Protocol::pack(welcome));
    // The session is not yet in sessions_, so broadcasts cannot reach this client ahead of its
    // welcome.
    co_await connection->drain();
    log_category(DiagnosticCategory::Players,
                 fmt::format("   Sent welcome (seed: {}) to {}", seed_, username));

    // From here disconnect_cleanup does its full work for this session; before this it would only
    // mark it.
    session->registered = true;
    sessions_[player_id] = session;
    // The chunks around a new player start loading now, not at its group's turn.
    load_chunks_around(*session, true);
    _send_inventory_update(*session, *player, true);
    connection->send(Protocol::pack(rules_->knowledge_state(*player)));
    broadcast(
        Map{{"type", std::string(msg::PLAYER_JOINED)}, {"player_id", player_id}, {"username", username}},
        session.get());
  } catch (const std::exception& e) {
    log_category(DiagnosticCategory::Players, std::string("   Connection error: ") + e.what());
    // An unregistered session gets nothing removed by disconnect_cleanup, so its entity is taken
    // out here.
    if (player != nullptr && !session->registered) entities_->remove_entity(session->player_id);
    connection->close();
    co_return;
  }

  // Read loop.
  try {
    StreamDecoder decoder = Protocol::create_unpacker();
    // cleaned_up can be set from outside this loop, when a newer login of the same name takes
    // over.
    while (running_ && connection->is_open() && !session->cleaned_up) {
      ReadOutcome r = co_await connection->read_some(buffer.data(), buffer.size(), IDLE_READ_TIMEOUT);
      if (r.kind == ReadOutcome::Kind::Timeout) {
        connection->send(Protocol::pack(Map{{"type", std::string(msg::PING)}}));
        continue;
      }
      if (r.kind == ReadOutcome::Kind::Eof) break;
      if (r.kind == ReadOutcome::Kind::Error) {
        if (!is_quiet_disconnect(r.error)) {
          log_category(DiagnosticCategory::Players, "   Error in client loop: " + r.error.message());
        }
        break;
      }
      decoder.feed(buffer.data(), r.size);
      Value object;
      DecodeStatus st;
      while ((st = decoder.next(object)) == DecodeStatus::Ok) {
        // Handling the previous message may have awaited long enough for the session to be cleaned
        // up; the messages still in the decoder are then dropped.
        if (session->cleaned_up || !running_) break;
        try {
          // Looked up afresh for each message, since an earlier pointer may not outlive an await.
          // Without a player, or with an object that is not a map, the message is skipped.
          Player* current = entities_->get_as<Player>(session->player_id);
          const Map* m = object.as_map();
          if (current != nullptr && m != nullptr) {
            auto handling = handle_message(session, current, *m);
            co_await std::move(handling);
          }
        } catch (const std::exception& e) {
          // A failing message costs only itself; the connection goes on with the next.
          log_category(DiagnosticCategory::Network, std::string("   Error handling message: ") + e.what());
        }
      }
      // After a decoding error the read loop stops, unlike after a failed message. Leaving the
      // inner loop through its break keeps st at Ok, so that case is not reported as an error.
      if (st == DecodeStatus::Error) {
        log_category(DiagnosticCategory::Players,
                     "   Error in client loop: " + std::string(decoder.error_text()));
        break;
      }
    }
  } catch (const std::exception& e) {
    log_category(DiagnosticCategory::Players, std::string("   Error in client loop: ") + e.what());
  }

  // Skipped if a newer login has already cleaned this session up. While the server is stopping,
  // nothing is saved from here.
  if (!session->cleaned_up) disconnect_cleanup(*session, !stopping_);
  connection->close();
}

// Takes a player out of the world once; further calls return at once. The caller must hold its own
// shared pointer to the session, because the entry in sessions_ is erased here while the reference
// is still in use.
void GameServer::disconnect_cleanup(ClientSession& session, bool save_allowed) {
  if (session.cleaned_up || !session.registered) {
    session.cleaned_up = true;
    return;
  }
  // Set before the work starts, so a second call cannot repeat it.
  session.cleaned_up = true;
  log_category(DiagnosticCategory::Players,
               fmt::format("   Player {} disconnected", in_quotes(session.username)));
  const std::int64_t id = session.player_id;
  if (Player* player = entities_->get_as<Player>(id)) {
    if (player->play_start_time > 0) {
      // A negative difference counts as 0. With a total of 100 s and 60 s played, the total
      // becomes 160 s; clearing the start time keeps the span from being added twice.
      player->total_playtime_seconds += std::max(0.0, now_seconds() - player->play_start_time);
      player->play_start_time = 0;
    }
    if (save_allowed && !stopping_) {
      // The record waits for a commit that also holds every chest, item and
      // chunk this player changed; a login of the same name reads it from here.
      departed_players_.insert_or_assign(player->username, player_row(*player));
    }
  }
  // Has to precede remove_entity, as it needs the player to still exist.
  if (Player* player = entities_->get_as<Player>(id)) rules_->forget_player(*player);
  entities_->remove_entity(id);
  sessions_.erase(id);
  dirty_inventories_.erase(id);
  last_inventory_bytes_.erase(id);
  players_memory_.erase(id);
  if (udp_) udp_->forget_player(id);
  // Sent after the erase, so the leaving session is no longer among the receivers.
  broadcast(Map{{"type", std::string(msg::PLAYER_LEFT)}, {"player_id", id}});
  if (save_allowed && !stopping_) request_commit();
}

// Packs the message once and sends the same bytes to each joined session but the excepted one; a
// null exception leaves nobody out. Bytes are counted only where send reports success.
void GameServer::broadcast(const Map& message, const ClientSession* except) {
  const std::string bytes = Protocol::pack(message);
  for (auto& [id, session] : sessions_) {
    if (session.get() == except) continue;
    if (session->connection->send(bytes)) metrics_.record_bytes(Stream::Other, bytes.size());
  }
}

// Builds a chat line in the server's name, with player id 0. The text is always included; a key is
// added when there is one, and parameters only along with a key.
void GameServer::_send_private_chat_to_writer(ClientSession& session, std::string_view level,
                                              std::string_view key, const Map& params,
                                              std::string_view text) {
  Map line{{"type", std::string(msg::CHAT)}, {"player_id", 0},
           {"username", "SERVER"},           {"message", std::string(text)},
           {"level", std::string(level)},    {"timestamp", now_seconds()}};
  if (!key.empty()) {
    line.set("message_key", std::string(key));
    if (!params.empty()) line.set("message_params", params);
  }
  session.connection->send(Protocol::pack(line));
}

// A message for a player who is not connected is dropped silently, and so is a private line below.
void GameServer::send_to_player(std::int64_t player_id, Map message) {
  if (auto session = _writer_for_player_id(player_id)) session->connection->send(Protocol::pack(message));
}

void GameServer::private_line(std::int64_t player_id, std::string_view level, std::string_view key,
                              Map params, std::string_view text) {
  if (auto session = _writer_for_player_id(player_id)) {
    _send_private_chat_to_writer(*session, level, key, params, text);
  }
}

}  // namespace morevanth
