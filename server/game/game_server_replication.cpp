// State replication: state_update over TCP, players_update over UDP, and the
// inventory flush.
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "server/entities/resource_node.h"
#include "server/game/game_server.h"
#include "server/game/server_log.h"
#include "server/replication/entry_pacing.h"
#include "server/replication/list_message.h"
#include "server/replication/snapshot_encodings.h"
#include "server/replication/state_message.h"
#include "shared/compact_players.h"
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
// Shortest gap between two entries of a resource node whose harvest progress
// alone changed, in a state_delta stream. The client carries the progress on
// in between; the harvest hits it plays follow the progress.
constexpr double NODE_PROGRESS_GAP = 0.25;
// Pacing memories of nodes kept per receiver at most; past it they are
// forgotten, and each node's next change goes at once.
constexpr std::size_t MAX_NODE_PACINGS = 256;
// After a change the unchanged list goes out this many more times, one per
// pass: with a tenth of the datagrams lost, the chance that a stop's final
// position is lost until the forced resend falls from 1 in 10 to 1 in 100,000.
constexpr int PLAYERS_REPEATS = 4;
// Shortest gap between two compact players_update datagrams to one receiver:
// every third step at 60 steps a second (a little less, for timer jitter).
constexpr double COMPACT_PLAYERS_GAP = 0.045;
// In a crowd the datagrams grow with the players near the receiver; their rate
// falls so that one receiver's players_update stays within this budget (a
// datagram of 4 KB goes about five times a second). Remote players are
// interpolated and the own position predicted between them.
constexpr double COMPACT_PLAYERS_BYTES_PER_SECOND = 20000.0;

double steady_now_seconds() {
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double since(Clock::time_point t, Clock::time_point now) {
  return std::chrono::duration<double>(now - t).count();
}

}  // namespace

// A state pass between its loop half (who is due, what each list holds, the
// encoded snapshots) and its worker half (putting messages together), then back
// on the loop for sending.
struct StatePass {
  struct Outgoing {
    std::shared_ptr<ClientSession> session;
    std::optional<Signature> signature;  // none for a receiver told only changes
    Clock::time_point now;
    std::size_t entities = 0;
    std::size_t players = 0;
  };
  std::vector<Outgoing> outgoing;
  std::vector<std::vector<std::uint32_t>> lists;
  std::vector<StateMessageForm> forms;  // per message: state_update, or state_delta and its removals
  std::vector<std::shared_ptr<const std::string>> distinct;
  std::vector<std::int64_t> seqs;
  double game_time = 0.0;
};

std::shared_ptr<StatePass> GameServer::prepare_state_updates(int group, int groups) {
  if (sessions_.empty()) return nullptr;
  player_snapshots_.refresh_for_step(*entities_, steady_now_seconds(), steps_);
  // Receivers due a state_update. Their lists share most entries (a crowd sees
  // the same nodes and players) and most entries are unchanged since the last
  // pass, so each message is put together from encodings that are made once.
  auto pass = std::make_shared<StatePass>();
  auto& outgoing = pass->outgoing;
  auto& lists = pass->lists;
  auto& distinct = pass->distinct;
  const std::uint64_t numbering = ++state_passes_;
  // Players' snapshots are built for this pass; they are encoded when first needed.
  // A receiver of state_delta that asked for compact_players gets players'
  // snapshots in the compact form (its transport restores them).
  std::unordered_map<const Map*, EncodedSnapshot> player_forms, compact_player_forms;
  // The part of an entry whose change is sent at once (see EntryPacing).
  std::unordered_map<const Map*, std::string> steady_parts;
  auto steady_part = [&](const Map* m, std::string (*part)(const Map&)) -> const std::string& {
    auto it = steady_parts.find(m);
    if (it == steady_parts.end()) it = steady_parts.emplace(m, part(*m)).first;
    return it->second;
  };
  auto player_form = [&](const Map* m, bool compact) -> const EncodedSnapshot& {
    auto& cache = compact ? compact_player_forms : player_forms;
    auto it = cache.find(m);
    if (it == cache.end())
      it = cache.emplace(m, compact ? encode_compact_player(*m) : encode_snapshot(*m)).first;
    return it->second;
  };
  // This step's receivers: the group whose turn it is, and every player whose
  // inventory changed (its view follows at once). The session list is copied:
  // a write failure may end a connection while we await.
  std::vector<std::shared_ptr<ClientSession>> sessions;
  sessions.reserve(sessions_.size());
  for (auto& [id, s] : sessions_) {
    if (groups <= 1 || id % groups == group || dirty_inventories_.count(id) != 0) sessions.push_back(s);
  }
  if (sessions.empty()) return nullptr;
  std::vector<Entity*> nearby;
  std::vector<const Map*> players;
  std::vector<const EncodedSnapshot*> forms;
  std::vector<const std::string*> sig_parts;
  std::vector<std::int64_t> ids;
  std::vector<const Encoding*> packed;
  std::vector<Encoding> paced;  // entries chosen by their pacing, pointed at by `packed`
  std::vector<std::size_t> positions;
  for (auto& session : sessions) {
    if (session->cleaned_up || !session->connection->is_open()) continue;
    const Player* r = entities_->get_as<Player>(session->player_id);
    if (r == nullptr) continue;
    try {
      forms.clear();
      ids.clear();
      players.clear();
      player_snapshots_.list_for(*entities_, *r, STATE_UPDATE_RADIUS, players);
      const bool compact_players = session->features.state_delta && session->features.compact_players;
      for (const Map* m : players) {
        forms.push_back(&player_form(m, compact_players));
        ids.push_back(m->get_int("id"));
      }
      const std::size_t players_in_list = forms.size();
      nearby.clear();
      session->nearby.collect(*entities_, r->x, r->y, STATE_UPDATE_RADIUS, r->layer_id, nearby);
      snapshot_encodings_.of_each(nearby, forms);
      for (Entity* e : nearby) ids.push_back(e->id);
      // A state_delta receiver whose players' entries are paced is told what
      // changed, and the comparison with what it holds finds that out: its
      // list needs no digest. The others are sent a list when its digest
      // changes (or a resend is due).
      const bool delta = session->features.state_delta;
      const bool paced_players = delta && udp_ && udp_->is_bound(r->id);
      std::optional<Signature> sig;
      if (!paced_players) {
        sig_parts.clear();
        for (const EncodedSnapshot* f : forms) sig_parts.push_back(&f->state_sig);
        sig = signature_of(sig_parts);
      }
      const auto now = Clock::now();
      const bool changed =
          paced_players || !session->last_state_signature || session->last_state_signature != sig;
      if (changed || since(session->last_state_send, now) >= STATE_FORCED_RESEND) {
        auto number = [&](const EncodedSnapshot* f) {
          if (f->numbered_in != numbering) {
            f->numbered_in = numbering;
            f->number = static_cast<std::uint32_t>(distinct.size());
            distinct.push_back(f->packed);
          }
          return f->number;
        };
        // A state_delta receiver is sent only what it does not hold yet.
        packed.clear();
        for (const EncodedSnapshot* f : forms) packed.push_back(&f->packed);
        paced.clear();
        paced.reserve(forms.size());  // `packed` points into it: no reallocation below
        if (delta) {
          // Nodes being harvested: a change of progress alone waits for its gap.
          auto& pacing = session->node_entries;
          if (pacing.size() > MAX_NODE_PACINGS) pacing.clear();
          for (std::size_t k = 0; k < nearby.size(); ++k) {
            const std::size_t i = players_in_list + k;
            if (nearby[k]->entity_type != ENTITY_TYPES::RESOURCE) continue;
            const Encoding& current = *packed[i];
            const Encoding& held = session->delta.held_at(i, ids[i]);
            if (held == nullptr || held == current || *held == *current) continue;
            const auto* node = static_cast<const ResourceNode*>(nearby[k]);
            paced.push_back(pacing[ids[i]].choose(steady_part(&node->to_dict(), resource_entry_steady_part),
                                                  current, held, now, NODE_PROGRESS_GAP));
            packed[i] = &paced.back();
            // Once the node rests again, its next change goes at once anyway.
            if (!node->being_harvested && paced.back() == current) pacing.erase(ids[i]);
          }
        }
        if (paced_players) {
          auto& pacing = session->player_entries;
          for (std::size_t i = 0; i < players_in_list; ++i) {
            paced.push_back(pacing[ids[i]].choose(steady_part(players[i], player_entry_steady_part),
                                                  *packed[i], session->delta.held_at(i, ids[i]), now,
                                                  STATE_FORCED_RESEND));
            packed[i] = &paced.back();
          }
          if (pacing.size() > players_in_list) {
            const auto listed = ids.begin() + static_cast<std::ptrdiff_t>(players_in_list);
            std::erase_if(pacing, [&](const auto& entry) {
              return std::find(ids.begin(), listed, entry.first) == listed;
            });
          }
        }
        StateMessageForm form;
        choose_state_entries(delta ? &session->delta : nullptr, r->layer_id, ids, packed, positions, form);
        if (delta && !form.full && positions.empty() && form.removes.empty()) {
          // Nothing the receiver does not hold: no message, and the clock at
          // its usual pace.
          session->last_state_signature = sig;
          session->last_state_send = now;
          if (!session->last_time_update || since(*session->last_time_update, now) >= TIME_UPDATE_GAP)
            send_time_update(*session, now);
          continue;
        }
        std::vector<std::uint32_t> entries;
        entries.reserve(positions.size());
        for (std::size_t i : positions) entries.push_back(number(forms[i]));
        lists.push_back(std::move(entries));
        pass->forms.push_back(std::move(form));
        outgoing.push_back(StatePass::Outgoing{session, sig, now, forms.size(), players_in_list});
      } else if (!session->last_time_update || since(*session->last_time_update, now) >= TIME_UPDATE_GAP) {
        send_time_update(*session, now);
      }
    } catch (const std::exception& e) {
      log_category(
          DiagnosticCategory::Network,
          fmt::format("⚠️ Failed to send state update to player {}: {}", session->username, e.what()));
    }
  }
  snapshot_encodings_.end_pass();
  if (outgoing.empty()) return nullptr;
  for (std::size_t i = 0; i < outgoing.size(); ++i) pass->seqs.push_back(++state_seq_);
  pass->game_time = world_->game_time();
  return pass;
}

asio::awaitable<void> GameServer::finish_state_updates(std::shared_ptr<StatePass> pass) {
  // Messages of long lists are put together off the loop, in one job.
  // Made in its own statement: g++ 12 mishandles temporaries with destructors
  // inside a co_await expression.
  auto assembling =
      on_worker([encoded = std::move(pass->distinct), lists = std::move(pass->lists),
                 forms = std::move(pass->forms), seqs = std::move(pass->seqs), game_time = pass->game_time] {
        std::vector<std::string> messages;
        std::vector<const std::string*> parts;
        for (std::size_t k = 0; k < lists.size(); ++k) {
          parts.clear();
          for (std::uint32_t i : lists[k]) parts.push_back(encoded[i].get());
          messages.push_back(assemble_state_message(forms[k], parts, game_time, seqs[k]));
        }
        return messages;
      });
  std::vector<std::string> messages;
  try {
    messages = co_await std::move(assembling);
  } catch (const std::exception& e) {
    log_category(DiagnosticCategory::Network,
                 fmt::format("⚠️ Failed to encode state updates: {}", e.what()));
    co_return;
  }
  for (std::size_t k = 0; k < pass->outgoing.size(); ++k) {
    StatePass::Outgoing& o = pass->outgoing[k];
    ClientSession& session = *o.session;
    if (session.cleaned_up) continue;
    session.last_state_bytes = messages[k].size();
    session.last_state_entities = o.entities;
    session.last_state_nearby = o.entities - o.players;
    metrics_.record_bytes(Stream::StateUpdate, messages[k].size());
    session.connection->send(std::move(messages[k]));
    session.last_state_signature = o.signature;
    session.last_state_send = o.now;
    session.last_time_update = o.now;
  }
}

void GameServer::send_time_update(ClientSession& session, std::chrono::steady_clock::time_point now) {
  const std::string bytes =
      Protocol::pack(Map{{"type", std::string(msg::TIME_UPDATE)}, {"game_time", world_->game_time()}});
  metrics_.record_bytes(Stream::TimeUpdate, bytes.size());
  session.connection->send(bytes);
  session.last_time_update = now;
}

void GameServer::send_players_updates() {
  if (sessions_.empty() || !udp_ || !udp_->running()) return;
  player_snapshots_.refresh_for_step(*entities_, steady_now_seconds(), steps_);
  const auto now = Clock::now();
  // Each snapshot is encoded once per pass in each form, when first needed; a
  // receiver's datagram is put together from those encodings.
  std::unordered_map<const Map*, std::string> encodings;
  std::unordered_map<const Map*, std::string> compact_encodings;
  bool compact = false;  // the receiver being served asked for compact_players
  auto encoded = [&](const Map* m) -> const std::string& {
    auto& cache = compact ? compact_encodings : encodings;
    auto it = cache.find(m);
    if (it == cache.end()) {
      std::string bytes;
      if (compact) {
        pack_compact_player(bytes, *m);
      } else {
        bytes = Protocol::pack(*m);
      }
      it = cache.emplace(m, std::move(bytes)).first;
    }
    return it->second;
  };
  std::unordered_map<const Map*, std::string> sig_entries;
  std::vector<const std::string*> sig_parts;
  std::vector<const Map*> list;
  for (auto& [id, session] : sessions_) {
    try {
      compact = session->features.compact_players;
      auto mem = players_memory_.find(id);
      // A client that asked for the compact form predicts its own movement and
      // interpolates the others: datagrams at the state stream's rate serve it.
      // (Checked first: most receivers are skipped here, every step.)
      if (compact && mem != players_memory_.end() &&
          since(mem->second.sent, now) <
              std::max(COMPACT_PLAYERS_GAP,
                       static_cast<double>(mem->second.bytes) / COMPACT_PLAYERS_BYTES_PER_SECOND))
        continue;
      const Player* r = entities_->get_as<Player>(id);
      if (r == nullptr || !udp_->is_bound(id)) continue;
      list.clear();
      player_snapshots_.list_for(*entities_, *r, STATE_UPDATE_RADIUS, list);
      sig_parts.clear();
      for (const Map* m : list) {
        auto it = sig_entries.find(m);
        if (it == sig_entries.end()) it = sig_entries.emplace(m, players_signature_entry(*m)).first;
        sig_parts.push_back(&it->second);
      }
      const Signature sig = signature_of(sig_parts);
      const std::int64_t move_ack = r->last_move_seq.value_or(0);
      const bool unchanged =
          mem != players_memory_.end() && mem->second.signature == sig && mem->second.move_ack == move_ack;
      if (unchanged && mem->second.repeats_left <= 0 &&
          since(mem->second.sent, now) < PLAYERS_FORCED_RESEND) {
        continue;
      }
      const std::int64_t seq = players_seq_ + 1;
      const ListMessage message(msg::PLAYERS_UPDATE, field::PLAYERS, Map{{"players_seq", seq}});
      std::size_t total = 0;
      for (const Map* m : list) total += encoded(m).size();
      std::vector<const Map*> chosen = list;
      if (message.size(list.size(), total) > UDP_MAX_DATAGRAM) {
        // A datagram must fit the receivers' 4096-byte buffer: keep the own
        // snapshot and the nearest others that fit; the rest still arrive by
        // state_update.
        const Map* own = &player_snapshots_.own_of(id);
        const std::unordered_set<const Map*> in_list(list.begin(), list.end());
        std::vector<std::pair<double, const Map*>> others;
        for (const auto& [oid, p] : entities_->players()) {
          if (oid == id) continue;
          const Map* snap = &player_snapshots_.public_of(oid);
          if (in_list.count(snap) == 0) continue;
          others.emplace_back((p->x - r->x) * (p->x - r->x) + (p->y - r->y) * (p->y - r->y), snap);
        }
        std::sort(others.begin(), others.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::unordered_set<const Map*> keep{own};
        total = encoded(own).size();
        for (const auto& [d, snap] : others) {
          const std::size_t grown = total + encoded(snap).size();
          if (message.size(keep.size() + 1, grown) > UDP_MAX_DATAGRAM) break;
          keep.insert(snap);
          total = grown;
        }
        // Registry order, as in the full list.
        chosen.clear();
        for (const Map* m : list) {
          if (keep.count(m) != 0) chosen.push_back(m);
        }
        if (message.size(chosen.size(), total) > UDP_MAX_DATAGRAM) continue;
      }
      std::vector<const std::string*> parts;
      parts.reserve(chosen.size());
      for (const Map* m : chosen) parts.push_back(&encoded(m));
      std::string bytes = message.assemble(parts);
      const std::size_t size = bytes.size();
      players_seq_ = seq;
      if (!udp_->send_to_player(id, std::move(bytes))) continue;
      metrics_.record_bytes(Stream::PlayersUpdate, size);
      players_memory_[id] = PlayersMemory{
          sig, now, size, unchanged ? std::max(0, mem->second.repeats_left - 1) : PLAYERS_REPEATS, move_ack};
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
