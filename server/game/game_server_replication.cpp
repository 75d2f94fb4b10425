// State replication: state_update over TCP, players_update over UDP, and the
// inventory flush.
#include <fmt/core.h>

#include <cmath>

#include "server/game/game_server.h"
#include "server/game/server_log.h"
#include "shared/constants.h"
#include "shared/inventory.h"
#include "shared/messages.h"
#include "shared/protocol.h"

namespace morevanth {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double STATE_FORCED_RESEND = 1.0;
constexpr double TIME_UPDATE_GAP = 1.0;
constexpr double PLAYERS_FORCED_RESEND = 0.5;

struct PlayerSnapshots {
  std::map<std::int64_t, Map> own;
  std::map<std::int64_t, Map> pub;
};

PlayerSnapshots build_player_snapshots(const EntityManager& entities) {
  PlayerSnapshots out;
  const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  for (const auto& [id, player] : entities.players()) {
    Map own = player->to_dict();
    Map pub = own;
    pub.erase("harvesting_target");
    pub.erase("harvest_progress");
    if (player->last_move_seq) {
      own.set("move_ack", *player->last_move_seq);
      if (player->last_move_time) {
        own.set("move_age_ms",
                static_cast<std::int64_t>(std::max(0.0, (now - *player->last_move_time) * 1000.0)));
      }
    }
    out.own.emplace(id, std::move(own));
    out.pub.emplace(id, std::move(pub));
  }
  return out;
}

// The receiver's own snapshot and every other player on its layer within range,
// in registry order.
std::vector<const Map*> player_list(const EntityManager& entities, const PlayerSnapshots& snaps,
                                    const Player& r) {
  std::vector<const Map*> list;
  for (const auto& [id, p] : entities.players()) {
    if (id == r.id) {
      list.push_back(&snaps.own.at(id));
    } else if (p->layer_id == r.layer_id) {
      const double dx = p->x - r.x;
      const double dy = p->y - r.y;
      if (dx * dx + dy * dy <= GameServer::STATE_UPDATE_RADIUS_SQ) list.push_back(&snaps.pub.at(id));
    }
  }
  return list;
}

double since(Clock::time_point t, Clock::time_point now) {
  return std::chrono::duration<double>(now - t).count();
}

}  // namespace

asio::awaitable<void> GameServer::send_state_updates() {
  if (sessions_.empty()) co_return;
  const PlayerSnapshots snaps = build_player_snapshots(*entities_);
  // Copy the session list: a write failure may end a connection while we await.
  std::vector<std::shared_ptr<ClientSession>> sessions;
  for (auto& [id, s] : sessions_) sessions.push_back(s);
  std::vector<Entity*> nearby;
  for (auto& session : sessions) {
    if (session->cleaned_up || !session->connection->is_open()) continue;
    const Player* r = entities_->get_as<Player>(session->player_id);
    if (r == nullptr) continue;
    try {
      std::vector<const Map*> list = player_list(*entities_, snaps, *r);
      const std::size_t players_in_list = list.size();
      nearby.clear();
      entities_->collect_entities_near(nearby, r->x, r->y, STATE_UPDATE_RADIUS, std::nullopt, r->layer_id);
      std::sort(nearby.begin(), nearby.end(), [](const Entity* a, const Entity* b) { return a->id < b->id; });
      for (Entity* e : nearby) {
        if (e->entity_type == ENTITY_TYPES::PLAYER) continue;
        list.push_back(&e->to_dict());
      }
      const Signature sig = state_signature(list);
      const auto now = Clock::now();
      const bool changed = !session->last_state_signature || *session->last_state_signature != sig;
      if (changed || since(session->last_state_send, now) >= STATE_FORCED_RESEND) {
        ++state_seq_;
        Array entities;
        entities.reserve(list.size());
        for (const Map* m : list) entities.emplace_back(*m);
        Map message{{"type", std::string(msg::STATE_UPDATE)},
                    {"entities", std::move(entities)},
                    {"game_time", world_->game_time()},
                    {"state_seq", state_seq_}};
        // Lists of nearby entities can be long: encode off the loop.
        // Made in its own statement: g++ 12 mishandles temporaries with destructors
        // inside a co_await expression.
        auto encoding = on_worker([m = std::move(message)] { return Protocol::pack(m); });
        std::string bytes = co_await std::move(encoding);
        if (session->cleaned_up) continue;
        session->last_state_bytes = bytes.size();
        session->last_state_entities = list.size();
        session->last_state_nearby = list.size() - players_in_list;
        metrics_.record_bytes(Stream::StateUpdate, bytes.size());
        session->connection->send(std::move(bytes));
        session->last_state_signature = sig;
        session->last_state_send = now;
        session->last_time_update = now;
      } else if (!session->last_time_update || since(*session->last_time_update, now) >= TIME_UPDATE_GAP) {
        const std::string bytes =
            Protocol::pack(Map{{"type", std::string(msg::TIME_UPDATE)}, {"game_time", world_->game_time()}});
        metrics_.record_bytes(Stream::TimeUpdate, bytes.size());
        session->connection->send(bytes);
        session->last_time_update = now;
      }
    } catch (const std::exception& e) {
      log_category(
          DiagnosticCategory::Network,
          fmt::format("⚠️ Failed to send state update to player {}: {}", session->username, e.what()));
    }
  }
}

void GameServer::send_players_updates() {
  if (sessions_.empty() || !udp_ || !udp_->running()) return;
  const PlayerSnapshots snaps = build_player_snapshots(*entities_);
  const auto now = Clock::now();
  for (auto& [id, session] : sessions_) {
    try {
      const Player* r = entities_->get_as<Player>(id);
      if (r == nullptr || !udp_->is_bound(id)) continue;
      std::vector<const Map*> list = player_list(*entities_, snaps, *r);
      const Signature sig = players_signature(list);
      auto mem = players_memory_.find(id);
      if (mem != players_memory_.end() && mem->second.signature == sig &&
          since(mem->second.sent, now) < PLAYERS_FORCED_RESEND) {
        continue;
      }
      // A datagram must fit the receivers' 4096-byte buffer: keep the own
      // snapshot and the nearest others that fit; the rest still arrive by
      // state_update.
      std::vector<const Map*> fitted = list;
      std::string bytes;
      const std::int64_t seq = players_seq_ + 1;
      auto encode = [&](const std::vector<const Map*>& entries) {
        Array players;
        players.reserve(entries.size());
        for (const Map* m : entries) players.emplace_back(*m);
        return Protocol::pack(Map{{"type", std::string(msg::PLAYERS_UPDATE)},
                                  {"players", std::move(players)},
                                  {"players_seq", seq}});
      };
      bytes = encode(fitted);
      if (bytes.size() > UDP_MAX_DATAGRAM) {
        const Map* own = &snaps.own.at(id);
        std::vector<std::pair<double, const Map*>> others;
        for (const auto& [oid, p] : entities_->players()) {
          if (oid == id) continue;
          const Map* snap = &snaps.pub.at(oid);
          if (std::find(list.begin(), list.end(), snap) == list.end()) continue;
          others.emplace_back((p->x - r->x) * (p->x - r->x) + (p->y - r->y) * (p->y - r->y), snap);
        }
        std::sort(others.begin(), others.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        // Grow the nearest set while it fits, then restore registry order.
        std::vector<const Map*> chosen{own};
        for (const auto& [d, snap] : others) {
          std::vector<const Map*> trial = chosen;
          trial.push_back(snap);
          std::vector<const Map*> ordered;
          for (const Map* m : list) {
            if (std::find(trial.begin(), trial.end(), m) != trial.end()) ordered.push_back(m);
          }
          std::string attempt = encode(ordered);
          if (attempt.size() > UDP_MAX_DATAGRAM) break;
          chosen = std::move(trial);
          bytes = std::move(attempt);
        }
        if (chosen.size() == 1) bytes = encode(chosen);
        if (bytes.size() > UDP_MAX_DATAGRAM) continue;
      }
      players_seq_ = seq;
      if (!udp_->send_to_player(id, bytes)) continue;
      metrics_.record_bytes(Stream::PlayersUpdate, bytes.size());
      players_memory_[id] = PlayersMemory{sig, now};
    } catch (const std::exception&) {
      // One receiver's failure does not stop the pass.
    }
  }
}

void GameServer::_mark_inventory_dirty(std::int64_t player_id) {
  if (player_id > 0) dirty_inventories_.insert(player_id);
}

void GameServer::_send_inventory_update(ClientSession& session, Player& player, bool force) {
  std::string bytes = Protocol::pack(
      Map{{"type", std::string(msg::INVENTORY_UPDATE)}, {"inventory", inventory_to_map(player.inventory)}});
  auto& last = last_inventory_bytes_[player.id];
  if (!force && last == bytes) return;
  last = bytes;
  metrics_.record_bytes(Stream::InventoryUpdate, bytes.size());
  session.connection->send(std::move(bytes));
}

void GameServer::flush_inventory_updates() {
  if (dirty_inventories_.empty()) return;
  std::set<std::int64_t> ids;
  ids.swap(dirty_inventories_);
  for (std::int64_t id : ids) {
    auto session = _writer_for_player_id(id);
    Player* player = entities_->get_as<Player>(id);
    if (!session || player == nullptr) continue;
    try {
      _send_inventory_update(*session, *player, false);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace morevanth
