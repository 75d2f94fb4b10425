// What a change between two state snapshots looks and sounds like: remote
// harvest hits, broken resources, items picked up by others, and the resource
// sprites to build.
#include <algorithm>
#include <cmath>
#include <limits>

#include "client/view/game_view.h"
#include "client/view/wire_checks.h"

namespace morevanth {
namespace {

// Shortest time in seconds before the completion effect may start again for the same resource id.
constexpr double kCompletionFxDedupeS = 1.0;
constexpr double kRemotePickupAnimPeriodS = 0.45;
// Kept squared so it compares directly with squared distances, without a square root.
constexpr double kRemotePickupRadiusSq = 95.0 * 95.0;

// Zero and negative ids become nothing, so callers need a single test for having no harvester.
std::optional<std::int64_t> optional_id(const Map& m, std::string_view key) {
  const auto id = int_field(m, key);
  return id && *id > 0 ? id : std::nullopt;
}

}  // namespace

// Copies what the removal effects will need while the resource still exists;
// play_resource_removals receives only ids and reads these records.
void GameView::refresh_resource_last_seen(double t) {
  auto& seen = state_.world.resource_last_seen;
  const auto& resources = state_.world.resource_entities;
  for (const auto& [id, e] : resources) {
    ResourceLastSeen& r = seen[id];
    r.x = e->get_number("x");
    r.y = e->get_number("y");
    r.resource_type = e->get_str("resource_type");
    r.variant_id = int_field(*e, "variant_id");
    r.harvester_id = optional_id(*e, "harvester_id");
    r.seen_at = t;
  }
  // Pruning starts above 256 records or twice the resource count, whichever is larger: 100
  // resources allow 256, 300 allow 600. Even then only absent resources past their lifetime go, so
  // the table can stay above the limit.
  const std::size_t limit = std::max<std::size_t>(256, 2 * resources.size());
  if (seen.size() > limit) {
    std::erase_if(seen, [&](const auto& entry) {
      return !resources.contains(entry.first) &&
             t - entry.second.seen_at > state_.world.resource_last_seen_ttl_s;
    });
  }
}

void GameView::queue_resource_sprites() {
  auto& sprites = state_.resource_sprites;
  for (const auto& [id, e] : state_.world.resource_entities) {
    if (sprites.resource_sprites.contains(id) || sprites.build_enqueued.contains(id)) continue;
    const auto variant = int_field(*e, "variant_id");
    if (!variant) continue;
    // A resource without a variant or texture is not marked as enqueued, so it is tried again on
    // the next call.
    if (!effects_->has_resource_texture(e->get_str("resource_type"), *variant)) continue;
    sprites.build_enqueued.insert(id);
    sprites.build_queue.push_back(id);
  }
}

void GameView::track_remote_harvests(double t) {
  auto& fb = state_.feedback;
  const auto& resources = state_.world.resource_entities;
  for (const auto& [id, e] : resources) {
    if (!e->get_bool("being_harvested", false)) {
      // Forgetting the step and progress makes a later harvest of the same resource start afresh.
      fb.resource_harvest_step_idx.erase(id);
      fb.harvest_progress.erase(id);
      continue;
    }
    note_harvest_progress(fb.harvest_progress[id], finite_number(*e, "harvest_progress").value_or(0.0),
                          finite_number(*e, "harvest_time").value_or(0.0), t);
  }
  // Resources that vanished are not visited by the loop above, so their records are dropped here.
  std::erase_if(fb.harvest_progress, [&](const auto& entry) { return !resources.contains(entry.first); });
  std::erase_if(fb.resource_harvest_step_idx,
                [&](const auto& entry) { return !resources.contains(entry.first); });
}

void GameView::play_remote_harvest_hits(double t) {
  auto& fb = state_.feedback;
  double period = effects_->harvest_cooldown_s();
  // The negated comparison also catches NaN, which a plain test for zero or less would let
  // through.
  if (!(period > 0.0) || !std::isfinite(period)) period = 0.7;
  const std::int64_t local = local_player_id();
  for (auto& [id, track] : fb.harvest_progress) {
    const auto found = state_.world.resource_entities.find(id);
    if (found == state_.world.resource_entities.end()) continue;
    const Map* e = found->second.get();
    const double p = estimated_harvest_progress(track, t);
    const double time = finite_number(*e, "harvest_time").value_or(0.0);
    // The step is the number of whole hit periods done so far: with a harvest time of 3 s,
    // progress 0.5 and a period of 0.7 s, 1.5 / 0.7 gives step 2. Without a harvest time each
    // fifth of the progress is one step.
    const double raw = time <= 0.0 ? std::floor(p / 0.2) : std::floor(std::min(time, p * time) / period);
    const auto step = static_cast<std::int64_t>(std::clamp(raw, 0.0, 1.0e9));
    auto it = fb.resource_harvest_step_idx.find(id);
    // Any difference counts as a hit, as does a resource with no recorded step, so the first
    // sighting can play one even at step 0.
    if (it != fb.resource_harvest_step_idx.end() && it->second == step) continue;
    // The step is recorded before the harvester is checked, so the local player's own hits advance
    // it too but play nothing here.
    fb.resource_harvest_step_idx[id] = step;
    fb.harvest_fx_last_hit_by_target[id] = t;
    const auto harvester = optional_id(*e, "harvester_id");
    if (!harvester || *harvester == local) continue;
    const auto h = state_.world.entities.find(*harvester);
    if (h == state_.world.entities.end() || h->second->get_int("type", -1) != ENTITY_TYPES::PLAYER) continue;
    effects_->play_harvest_sound(e->get_str("resource_type"), e->get_number("x"), e->get_number("y"));
    effects_->play_remote_action(*harvester, "throw_object", false);
  }
}

void GameView::play_resource_removals(const std::vector<std::int64_t>& removed, double t) {
  auto& fb = state_.feedback;
  const std::int64_t local = local_player_id();
  for (const std::int64_t id : removed) {
    const auto seen = state_.world.resource_last_seen.find(id);
    if (seen == state_.world.resource_last_seen.end()) continue;
    const ResourceLastSeen& r = seen->second;
    const auto fired = fb.harvest_complete_triggered_at.find(id);
    // Limits only the visual effect; the sound at the end of the loop plays for every removed id
    // that has a record.
    if (fired == fb.harvest_complete_triggered_at.end() || t - fired->second >= kCompletionFxDedupeS) {
      fb.harvest_complete_fx.push_back({id, r.x, r.y, r.resource_type, r.variant_id, t});
      fb.harvest_complete_triggered_at[id] = t;
    }
    if (r.harvester_id && *r.harvester_id != local) {
      // A harvester seen for the first time gets a zero entry, which the next test treats as never
      // played.
      auto& last = fb.remote_pickup_anim_at[*r.harvester_id];
      if (last <= 0.0 || t - last >= kRemotePickupAnimPeriodS) {
        last = t;
        effects_->play_remote_action(*r.harvester_id, "picking_up", false);
      }
    }
    effects_->play_harvest_complete_sound(r.resource_type, r.x, r.y, true);
  }
}

// Positions come from the previous item table, because removed items are gone from the current
// one, while players are taken from the current entities.
void GameView::play_item_pickups(const EntityTable& previous_items,
                                 const std::vector<std::int64_t>& removed) {
  const std::int64_t local = local_player_id();
  for (const std::int64_t id : removed) {
    const auto item = previous_items.find(id);
    if (item == previous_items.end()) continue;
    const double ix = item->second->get_number("x"), iy = item->second->get_number("y");
    std::int64_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [pid, e] : state_.world.entities) {
      if (e->get_int("type", -1) != ENTITY_TYPES::PLAYER) continue;
      const double dx = e->get_number("x") - ix, dy = e->get_number("y") - iy;
      const double d = dx * dx + dy * dy;
      // Equal distances go to the lower id, so the result does not depend on the table's iteration
      // order.
      if (d < best || (d == best && pid < nearest)) {
        best = d;
        nearest = pid;
      }
    }
    // If the local player is nearest, nothing plays even when someone else is in range. A player
    // 60 and 70 away on the two axes scores 8500, within the limit of 9025.
    if (nearest > 0 && nearest != local && best <= kRemotePickupRadiusSq) {
      effects_->play_remote_action(nearest, "picking_up", false);
    }
  }
}

}  // namespace morevanth
