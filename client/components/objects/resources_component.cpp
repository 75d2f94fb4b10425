/*
 * Shows a biome's resources: loads their art, builds sprites from a queue, shakes those being
 * harvested and draws health bars. load_biome_resources replaces the art and empties the queue,
 * and update builds queued sprites within the limits. The kResources pass then sets each sprite's
 * range flag and drawn place, which collect_sorted reads, so that pass has to come first. Sprites
 * hold pointers into art_, so the two are always cleared together.
 */
#include "client/components/objects/resources_component.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "client/components/objects/biome_object_art.h"
#include "client/components/objects/view_margin.h"
#include "client/components/ysort/sort_keys.h"
#include "client/view/game_view.h"
#include "client/view/wire_checks.h"
#include "shared/collision_art.h"

namespace morevanth {
namespace {

constexpr gfx::Color kBarBack{193, 18, 31, 255};
constexpr gfx::Color kBarFill{46, 196, 182, 255};

// A steady clock does not jump when the system time is changed. Its zero point is arbitrary, so
// only differences between two readings mean anything.
double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ResourcesComponent::ResourcesComponent(AssetManager& assets, LogSink log, ResourceBuildLimits limits)
    : assets_(assets), log_(std::move(log)), limits_(limits) {}

void ResourcesComponent::setup(FrameContext& frame) {
  // Has to be set before the pending load below, because load_biome_resources parks the id again
  // while view_ is null.
  view_ = &frame.view;
  white_ = assets_.atlas_generated("white", gfx::Image(2, 2, gfx::kWhite));
  if (pending_assets_id_) {
    // Taking the id also empties the pending slot. Requests made before setup overwrite one
    // another, so only the last one is loaded.
    const std::string id = *std::exchange(pending_assets_id_, std::nullopt);
    load_biome_resources(id);
  }
}

// ---- What the view asks for. ----

void ResourcesComponent::load_biome_resources(const std::string& assets_id) {
  if (view_ == nullptr) {
    pending_assets_id_ = assets_id;  // loaded once the component is set up
    return;
  }
  const std::filesystem::path biomes = assets_.runtime_root() / "assets" / "biomes";
  const BiomeObjectArt art = load_biome_object_art(biomes, assets_id, biome_resource_types(biomes, assets_id),
                                                   assets_.images(), log_);
  // Sprites go before the art because each one points at an entry of art_ and would dangle once
  // that is cleared.
  sprites_.clear();
  art_.clear();
  for (const auto& [key, entry] : art) {
    const auto placed = assets_.atlas_sprite(entry.image_path);
    // Without a place on the atlas a variant is missing from art_, so has_resource_texture answers
    // false for it and its resources get squares. Its size and alpha still reach the view's table
    // below.
    if (!placed) continue;
    Art a;
    a.region = placed->region;
    a.width = static_cast<float>(entry.info.width);
    a.height = static_cast<float>(entry.info.height);
    // Without a horizon point the field keeps its default, which build_sprite passes on to the
    // sort key.
    if (entry.info.horizon) a.horizon_y = entry.info.horizon->y;
    art_.emplace(key, a);
  }
  GameViewState& state = view_->state();
  fill_resource_art(art, state.resource_art);
  // Sprites of the old art are gone: every resource is queued again by the
  // next snapshot.
  state.resource_sprites.resource_sprites.clear();
  state.resource_sprites.build_queue.clear();
  state.resource_sprites.build_enqueued.clear();
}

const ResourcesComponent::Art* ResourcesComponent::find_art(const std::string& type,
                                                            std::int64_t variant) const {
  // The type is made canonical here, so callers may pass the spelling the entity carries, while
  // the keys of art_ have to be canonical already.
  const auto it = art_.find({std::string(canonical_resource_type(type)), variant});
  return it == art_.end() ? nullptr : &it->second;
}

bool ResourcesComponent::has_resource_texture(const std::string& resource_type,
                                              std::int64_t variant_id) const {
  return find_art(resource_type, variant_id) != nullptr;
}

// If the resource is still in the entity table, place_nodes draws its square from then on.
void ResourcesComponent::remove_resource_sprite(std::int64_t resource_id) {
  sprites_.erase(resource_id);
}

std::optional<std::pair<float, float>> ResourcesComponent::sprite_size(std::int64_t resource_id) const {
  const auto it = sprites_.find(resource_id);
  if (it == sprites_.end()) return std::nullopt;
  return std::pair{it->second.art->width, it->second.art->height};
}

std::optional<std::pair<float, float>> ResourcesComponent::art_size(const std::string& resource_type,
                                                                    std::int64_t variant_id) const {
  const Art* art = find_art(resource_type, variant_id);
  if (art == nullptr) return std::nullopt;
  return std::pair{art->width, art->height};
}

// ---- Frame. ----

bool ResourcesComponent::build_sprite(std::int64_t id, const Map& entity, const std::string& type,
                                      std::int64_t variant) {
  const Art* art = find_art(type, variant);
  const auto pos = sane_position(entity, "x", "y");
  // Nothing is stored on failure, and a sprite already held under this id stays as it was.
  if (art == nullptr || !pos) return false;
  Sprite s;
  s.art = art;
  s.type = std::string(canonical_resource_type(type));
  // This is the resting place, fixed when the sprite is built. A later change of the entity's
  // position does not reach it until the sprite is built again.
  s.x = pos->first;
  s.y = pos->second;
  s.draw_x = static_cast<float>(s.x);
  s.draw_y = static_cast<float>(s.y);
  // The depth key is worked out once from the resting y, so a shaking resource does not swap order
  // with its neighbours.
  s.key = ysort::resource_key(s.type, s.y, art->horizon_y, static_cast<double>(art->height));
  sprites_.insert_or_assign(id, std::move(s));
  return true;
}

void ResourcesComponent::update(FrameContext& frame) {
  GameViewState& state = frame.view.state();
  // The queue is worked off here with the two lambdas as its only link to the art and the sprites.
  // A resource still waiting in the queue is drawn as a square meanwhile.
  build_queued_resource_sprites(
      state.resource_sprites, state.world.resource_entities, limits_, wall_ms,
      [this](const std::string& type, std::int64_t variant) { return has_resource_texture(type, variant); },
      [this](std::int64_t id, const Map& entity, const std::string& type, std::int64_t variant) {
        return build_sprite(id, entity, type, variant);
      });
}

Offset ResourcesComponent::shake_of(std::int64_t id, const Map& entity, double now) const {
  if (!entity.get_bool("being_harvested", false)) return {};
  const GameViewState& state = view_->state();
  const FeedbackState& fb = state.feedback;
  ShakeInput in;
  in.resource_id = id;
  // Missing or non-finite progress counts as 0.
  in.harvest_progress = finite_number(entity, "harvest_progress").value_or(0.0);
  in.now_s = now;
  const InteractionState& ia = state.interaction;
  // A recent harvest started by this client takes precedence over recorded hits, but only for its
  // own target and within the window. After that the resource falls back to the last recorded hit.
  if (ia.harvest_intent_target == id && now - ia.harvest_intent_at < kLocalIntentWindowS) {
    // The delay puts the start of the shake after the intent. With intent at 10.0 s and a delay of
    // 0.2 s, the value is -0.1 at 10.1 s and 0.1 at 10.3 s.
    in.since_hit_s = now - ia.harvest_intent_at - fb.harvest_fx_shake_delay_s;
  } else {
    const auto hit = fb.harvest_fx_last_hit_by_target.find(id);
    // Without a recorded hit the resource stands still, even though it is marked as being
    // harvested.
    if (hit == fb.harvest_fx_last_hit_by_target.end()) return {};
    in.since_hit_s = now - hit->second;
    in.by_local_player = false;
  }
  return resource_shake(in,
                        {fb.harvest_fx_shake_duration_s, fb.harvest_fx_shake_amp, fb.harvest_fx_shake_freq});
}

// Sprites take their (shaken) place; resources without one get their square.
void ResourcesComponent::place_nodes(FrameContext& frame) {
  const GameViewState& state = frame.view.state();
  const gfx::ViewRect view = frame.world_camera.view_rect();
  const double now = frame.view.monotonic_now();
  // The loop below reaches only resources in the table and near the view, so the flags are reset
  // beforehand; otherwise a sprite that has left the view would still be collected.
  for (auto& [id, s] : sprites_) s.in_range = false;
  squares_.clear();
  for (const auto& [id, entity] : state.world.resource_entities) {
    const auto pos = sane_position(*entity, "x", "y");
    if (!pos || !within_view(pos->first, pos->second, view, kNodeMargin)) continue;
    const Offset shake = shake_of(id, *entity, now);
    const auto sprite = sprites_.find(id);
    if (sprite != sprites_.end()) {
      Sprite& s = sprite->second;
      s.in_range = true;
      // The shake is added to the resting place and not to the last drawn one, so it cannot pile
      // up: with a rest x of 500 and a shake of 1.5 the sprite is drawn at 501.5, and the next
      // frame starts from 500 again.
      s.draw_x = static_cast<float>(s.x + shake.x);
      s.draw_y = static_cast<float>(s.y + shake.y);
      continue;
    }
    const Rgb c = resource_fallback_color(entity->get_str("resource_type"));
    constexpr double half = kResourceFallbackSize / 2.0;
    // Squares are placed by corner, so half the size is taken off the centre. They shake like
    // sprites do.
    squares_.add_rect(static_cast<float>(pos->first + shake.x - half),
                      static_cast<float>(pos->second + shake.y - half),
                      static_cast<float>(kResourceFallbackSize), static_cast<float>(kResourceFallbackSize),
                      gfx::Color{c.r, c.g, c.b, 255});
  }
  if (!squares_.empty()) frame.core.draw(squares_);
}

void ResourcesComponent::collect_sorted(FrameContext& /*frame*/, std::vector<YSortEntry>& out) {
  for (const auto& [id, s] : sprites_) {
    if (!s.in_range) continue;
    YSortEntry e;
    e.key = s.key;
    e.tier = SortTier::kResource;
    e.identity = static_cast<std::uint64_t>(id);
    e.region = s.art->region;
    e.center_x = s.draw_x;
    e.center_y = s.draw_y;
    e.width = s.art->width;
    e.height = s.art->height;
    out.push_back(e);
  }
}

void ResourcesComponent::draw_health_bars(FrameContext& frame) {
  const GameViewState& state = frame.view.state();
  const gfx::ViewRect view = frame.world_camera.view_rect();
  bar_scratch_.clear();
  for (const auto& [id, entity] : state.world.resource_entities) {
    // A missing value counts as 100. With both missing, 100 < 100 fails and there is no bar; with
    // only a max_health of 250 the resource counts as damaged and may get one.
    const double health = finite_number(*entity, "health").value_or(100.0);
    const double max_health = finite_number(*entity, "max_health").value_or(100.0);
    if (!(health < max_health)) continue;
    const auto pos = sane_position(*entity, "x", "y");
    if (!pos || !within_view(pos->first, pos->second, view, kBarMargin)) continue;
    // Empty for a resource without a sprite; the bar is then worked out with no picture size.
    const auto size = sprite_size(id);
    const auto bar = resource_health_bar(pos->first, pos->second, health, max_health,
                                         size ? std::optional<double>(size->first) : std::nullopt,
                                         size ? std::optional<double>(size->second) : std::nullopt);
    // The key stands for the whole bar in the comparison below, so whatever changes a bar's look
    // has to change its key.
    if (bar) bar_scratch_.push_back({health_bar_key(id, pos->first, *bar, health, max_health), *bar});
  }
  // The entity table's order changes with its hashing; the bars are keyed by id.
  std::sort(bar_scratch_.begin(), bar_scratch_.end(),
            [](const BarItem& a, const BarItem& b) { return a.key.id < b.key.id; });
  // The sizes are compared first because std::equal is given no end for bar_scratch_ and would
  // otherwise read past it.
  const bool same = bar_scratch_.size() == bar_key_.size() &&
                    std::equal(bar_key_.begin(), bar_key_.end(), bar_scratch_.begin(),
                               [](const HealthBarKey& k, const BarItem& item) { return k == item.key; });
  // When the keys match, bars_ still holds the shapes of an earlier frame and is drawn as it is.
  // The shapes are in world coordinates, so a moving camera forces a rebuild only when a bar
  // enters or leaves the margin.
  if (!same) {
    bar_key_.clear();
    bars_.clear();
    for (const BarItem& item : bar_scratch_) {
      bar_key_.push_back(item.key);
      const Rect& b = item.bar.back;
      bars_.add_rect(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.w),
                     static_cast<float>(b.h), kBarBack);
      // An empty bar shows its back alone. The fill is added after the back so that it covers it.
      if (item.bar.fill_w > 0.0) {
        bars_.add_rect(static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(item.bar.fill_w),
                       static_cast<float>(b.h), kBarFill);
      }
    }
    // Counts rebuilds of the shape list, not frames drawn.
    ++bar_builds_;
  }
  if (!bars_.empty()) frame.core.draw(bars_);
}

void ResourcesComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass == DrawPass::kResources) place_nodes(frame);
  if (pass == DrawPass::kHealthBars) draw_health_bars(frame);
}

}  // namespace morevanth
