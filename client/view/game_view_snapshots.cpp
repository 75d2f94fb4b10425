// The three snapshot messages: `players_update` (fast, players only),
// `state_update` (every entity near the player) and its compact form
// `state_delta`, plus the clock's `time_update`.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "client/view/game_view.h"
#include "client/view/wire_checks.h"
#include "shared/console.h"

namespace morevanth {
namespace {

// A snapshot the mirror may hold: a map with a positive integer id, an integer
// type and, when present, a finite position within the world's bounds.
EntityRef take_entity(Value& v) {
  Map* m = v.as_map();
  if (m == nullptr) return nullptr;
  const auto id = int_field(*m, "id");
  const auto type = int_field(*m, "type");
  if (!id || *id <= 0 || !type) return nullptr;
  for (const char* key : {"x", "y"}) {
    const Value* c = m->find(key);
    // A missing coordinate is allowed, but one that is present and not a usable number rejects the
    // whole entity.
    if (c == nullptr) continue;
    const auto n = c->as_number();
    if (!n || !is_sane_coordinate(*n)) return nullptr;
  }
  // The map is moved out of the message, so the caller must not read that value again. From here
  // on it is const, which lets several tables share it.
  return std::make_shared<const Map>(std::move(*m));
}

std::int64_t entity_id(const EntityRef& e) {
  return e->get_int("id");
}

std::int64_t entity_type(const EntityRef& e) {
  return e->get_int("type", -1);
}

}  // namespace

// Refreshes players between full snapshots. Other kinds of entity and the per-kind tables are left
// alone.
void GameView::apply_players_update(Map& m) {
  state_.reconciliation.last_state_update_received_at = now();
  Value* list = m.find("players");
  Array* players = list != nullptr ? list->as_array() : nullptr;
  // Without a list nobody is removed; an empty list, by contrast, removes every remote player.
  if (players == nullptr) return;
  const std::int64_t local = local_player_id();
  std::unordered_set<std::int64_t> seen;
  EntityRef local_entity;
  for (Value& v : *players) {
    EntityRef e = take_entity(v);
    if (!e || entity_type(e) != ENTITY_TYPES::PLAYER) continue;
    const std::int64_t id = entity_id(e);
    seen.insert(id);
    // This reference is kept before e is moved into the table on the next line.
    if (id == local) local_entity = e;
    state_.world.entities[id] = std::move(e);
  }
  auto& entities = state_.world.entities;
  for (auto it = entities.begin(); it != entities.end();) {
    // The local player stays even when the list omits it.
    if (entity_type(it->second) == ENTITY_TYPES::PLAYER && it->first != local && !seen.contains(it->first)) {
      it = entities.erase(it);
    } else {
      ++it;
    }
  }
  if (local_entity) update_authoritative_position(*local_entity);
}

// Records what the server says about the player's position and movement, and counts snapshots in
// which the player pushes but does not move. The predicted position changes only when prediction
// is off or a snap is due.
void GameView::update_authoritative_position(const Map& entity) {
  auto& r = state_.reconciliation;
  auto& p = state_.player;
  const auto pos = sane_position(entity, "x", "y");
  // Without a usable position the current local one stands in, so the fields below still get a
  // value.
  const double nx = pos ? pos->first : p.x;
  const double ny = pos ? pos->second : p.y;
  if (const auto ack = int_field(entity, "move_ack")) {
    r.server_move_ack = *ack;
    r.server_move_ack_age_ms = finite_number(entity, "move_age_ms").value_or(0.0);
  }
  const bool pushing = std::fabs(p.vx) > 0.01 || std::fabs(p.vy) > 0.01;
  // Snapshots keep coming while the server has not yet seen this velocity
  // (others move, the clock runs): only once it has applied the move that
  // started it does an unchanged position mean the player is stuck.
  const bool velocity_applied =
      r.velocity_start_seq && r.server_move_ack && *r.server_move_ack >= *r.velocity_start_seq;
  // A server that holds the player still with a velocity is held back by
  // something; with none it merely waits for input (a lost keep-alive).
  const double svx = finite_number(entity, "vx").value_or(0.0);
  const double svy = finite_number(entity, "vy").value_or(0.0);
  const bool server_pushing = std::fabs(svx) > 0.01 || std::fabs(svy) > 0.01;
  // A server x going from 100 to 100.005, with y unchanged, counts as standing still; 100.5 resets
  // the count. The first position ever received has nothing to be compared with.
  if (pushing && velocity_applied && server_pushing && r.start_grace_timer <= 0.0 && r.have_server_position &&
      std::fabs(nx - r.last_server_x) < 0.01 && std::fabs(ny - r.last_server_y) < 0.01) {
    ++r.server_stuck_ticks;
  } else {
    r.server_stuck_ticks = 0;
  }
  // The old position is overwritten only after the comparison above has used it.
  r.last_server_x = r.server_x = nx;
  r.last_server_y = r.server_y = ny;
  r.server_vx = svx;
  r.server_vy = svy;
  r.have_server_position = true;
  // A pending snap waits for a snapshot with a real position; otherwise it would be used up on the
  // local fallback.
  if (!r.enable_client_prediction || (r.snap_on_next_own_snapshot && pos)) {
    p.x = nx;
    p.y = ny;
    r.snap_on_next_own_snapshot = false;
  }
}

// Handles the full list, where an entity left out is gone. Unreadable entries are skipped one by
// one, and delta_base is not touched.
void GameView::apply_state_update(Map& m) {
  std::vector<EntityRef> parsed;
  if (Value* list = m.find("entities"); list != nullptr && list->as_array() != nullptr) {
    Array& entities = *list->as_array();
    parsed.reserve(entities.size());
    for (Value& v : entities) {
      if (EntityRef e = take_entity(v)) parsed.push_back(std::move(e));
    }
  }
  apply_state_entities(std::move(parsed), m);
}

// Brings delta_base up to date and passes its whole content on as if it were a full update, so
// both message forms share apply_state_entities.
void GameView::apply_state_delta(PendingStateDelta& delta) {
  EntityTable& base = state_.world.delta_base;
  if (delta.full) base.clear();
  // Removals come before upserts, so an id in both ends up present. An unreadable upsert leaves
  // the older entry in place.
  for (const std::int64_t id : delta.removes) base.erase(id);
  for (Value& v : delta.upserts) {
    if (EntityRef e = take_entity(v)) base[entity_id(e)] = std::move(e);
  }
  // A layer change arrives with the new layer's full list; should the old layer's
  // entities not have been removed explicitly, they go now.
  const std::int64_t local = local_player_id();
  if (auto it = base.find(local); it != base.end()) {
    const std::int64_t new_layer = it->second->get_int("layer_id", 0);
    // An entity without a layer_id counts as layer 0. A full list is not filtered, since the base
    // was just rebuilt from it.
    if (new_layer != state_.connection.layer() && !delta.full) {
      std::erase_if(base,
                    [&](const auto& entry) { return entry.second->get_int("layer_id", 0) != new_layer; });
    }
  }
  std::vector<EntityRef> entities;
  entities.reserve(base.size());
  // Only the shared pointers are copied; the base must stay intact for the next delta.
  for (const auto& [id, e] : base) entities.push_back(e);
  apply_state_entities(std::move(entities), delta.top);
}

// Rebuilds the entity tables from one complete list and works out from the differences what was
// harvested or picked up. The order matters: save the old tables, sort the new, switch layer,
// compare, store, then play effects and update the local player.
void GameView::apply_state_entities(std::vector<EntityRef> entities, const Map& top) {
  const double t = now();
  auto& world = state_.world;
  state_.reconciliation.last_state_update_received_at = t;
  if (const auto seq = int_field(top, "state_seq")) state_.reconciliation.last_state_seq = *seq;
  const EntityTable previous_items = std::move(world.item_entities);
  const EntityTable previous_resources = std::move(world.resource_entities);
  // The old target moves to prev before apply_local_player_snapshot sets the new one. A change
  // from 42 to none is how a finished harvest shows.
  world.prev_harvesting_target = world.last_harvesting_target;

  // A missing time resets the clock to 360, whereas a value that is not a number leaves it as it
  // was.
  if (const Value* gt = top.find("game_time"); gt == nullptr) {
    state_.player.game_time = 360.0;
  } else if (const auto n = gt->as_number()) {
    if (const auto folded = normalize_game_time(*n)) state_.player.game_time = *folded;
  }

  EntityTable all, resources, items, holes, furniture;
  all.reserve(entities.size());
  const std::int64_t local_id = local_player_id();
  EntityRef local;
  for (EntityRef& e : entities) {
    const std::int64_t id = entity_id(e);
    const std::int64_t type = entity_type(e);
    if (type == ENTITY_TYPES::RESOURCE) resources[id] = e;
    if (type == ENTITY_TYPES::ITEM) items[id] = e;
    if (type == ENTITY_TYPES::HOLE) holes[id] = e;
    if (type == ENTITY_TYPES::FURNITURE) furniture[id] = e;
    if (type == ENTITY_TYPES::PLAYER && !local) {
      // The id decides once it is known; until then the username has to match.
      if (local_id > 0 ? id == local_id : e->get_str("username") == state_.connection.player_username)
        local = e;
    }
    // The move comes last because the kind tables and the local player check above still use e.
    all[id] = std::move(e);
  }

  // The layer changes before anything is compared: the old layer vanishing from
  // this snapshot is not a harvest, a pickup or a sound.
  if (local) {
    const std::int64_t layer = local->get_int("layer_id", 0);
    if (layer != state_.connection.layer()) apply_layer_change(layer);
  }

  // Sprites of vanished resources go even while removal effects are suppressed, as no later
  // snapshot would list them as previous.
  for (const auto& [id, e] : previous_resources) {
    if (resources.contains(id)) continue;
    if (state_.resource_sprites.resource_sprites.erase(id) > 0) effects_->remove_resource_sprite(id);
    state_.resource_sprites.build_enqueued.erase(id);
  }
  std::vector<std::int64_t> removed_resources, removed_items;
  // A layer change above has just set this limit 1.25 s ahead. With t at 10.0 it is at least
  // 11.25, so both lists stay empty and no removal effects play.
  if (t >= state_.feedback.suppress_resource_removal_fx_until) {
    for (const auto& [id, e] : previous_resources) {
      if (!resources.contains(id)) removed_resources.push_back(id);
    }
    for (const auto& [id, e] : previous_items) {
      if (!items.contains(id)) removed_items.push_back(id);
    }
    // The tables are unordered, so sorting gives the effects a stable order.
    std::sort(removed_resources.begin(), removed_resources.end());
    std::sort(removed_items.begin(), removed_items.end());
  }

  world.entities = std::move(all);
  world.resource_entities = std::move(resources);
  world.item_entities = std::move(items);
  world.hole_entities = std::move(holes);
  world.furniture_entities = std::move(furniture);
  refresh_resource_last_seen(t);
  rebuild_resource_spatial_grid();
  queue_resource_sprites();
  track_remote_harvests(t);
  play_remote_harvest_hits(t);
  play_resource_removals(removed_resources, t);
  // The old table is passed along because world.item_entities already holds the new items.
  play_item_pickups(previous_items, removed_items);

  if (local) {
    // If the player is not in the list, vitals and harvesting target keep their last values.
    apply_local_player_snapshot(*local);
  } else if (!world.entities.empty()) {
    if (local_id > 0) {
      console_print("⚠️  Could not find our player id={} in {} server entities", local_id,
                    world.entities.size());
    } else {
      console_print("⚠️  Could not find our player '{}' in {} server entities",
                    sanitize_display_text(state_.connection.player_username, MAX_CHAT_NAME_BYTES),
                    world.entities.size());
    }
  }
}

void GameView::apply_local_player_snapshot(const Map& entity) {
  auto& p = state_.player;
  update_authoritative_position(entity);
  if (const auto v = finite_number(entity, "health")) p.health = *v;
  if (const auto v = finite_number(entity, "max_health")) p.max_health = *v;
  if (const auto v = finite_number(entity, "hunger")) p.hunger = *v;
  // Away from the surface both targets are fixed at 30 whatever the server sends. On the surface a
  // missing value counts as 0, while missing health or hunger above keeps the old value.
  if (state_.connection.layer() != 0) {
    p.radiation_target = 30.0;
    p.cold_target = 30.0;
  } else {
    p.radiation_target = std::clamp(finite_number(entity, "radiation").value_or(0.0), 0.0, 100.0);
    p.cold_target = std::clamp(finite_number(entity, "cold").value_or(0.0), 0.0, 100.0);
  }
  if (state_.connection.biome_id == "toxic_wasteland") {
    effects_->update_geiger(static_cast<int>(std::clamp(p.radiation, 0.0, 100.0)));
  }
  const Value* target = entity.find("harvesting_target");
  const auto id = target != nullptr ? target->as_int() : std::nullopt;
  // Zero, a negative number or anything but an integer means no harvest is running.
  state_.world.last_harvesting_target = id && *id > 0 ? id : std::nullopt;
}

void GameView::apply_time_update(const Map& m) {
  const auto received = finite_number(m, "game_time");
  if (!received) return;
  const auto t = normalize_game_time(*received);
  if (!t) return;
  // The distance is measured forwards around the 1440 cycle. From 1430 to 10 gives -1420, then 20,
  // and is accepted; from 100 to 90 gives -10, then 1430, and is ignored as late.
  double ahead = std::fmod(*t - state_.player.game_time, 1440.0);
  if (ahead < 0) ahead += 1440.0;
  // A value behind the clock is late: the clock never runs backwards.
  if (ahead == 0.0 || ahead < 720.0) state_.player.game_time = *t;
}

}  // namespace morevanth
