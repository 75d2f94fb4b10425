/*
 * Paints chunk tiles into off-screen pictures and draws the ground as one quad per picture in
 * view. A biome preload fills the atlas and the slot maps in which build_tile finds its pictures.
 * Each frame, update hands this component to build_chunk_tiles together with the view's chunk
 * queue; tile quads gather in tile_quads_, and flush_tiles moves them into the picture named by
 * building_. A picture can take several frames and stays out of the ground pass until finished.
 * Targets of released chunks go back to a pool for reuse.
 */
#include "client/components/terrain/terrain_component.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "client/view/game_view.h"
#include "client/view/terrain_variant.h"
#include "shared/console.h"

namespace morevanth {
namespace {

constexpr int kPictureSize = CHUNK_PIXELS;
// At most this many pictures are made ahead (about what zoom 0.5 shows): the
// pool's bound comes from an environment variable, and a huge value must not
// become a huge allocation at start.
constexpr std::size_t kMaxPicturesMadeAhead = 64;
// What shows where a tile has no picture: the window's own background.
constexpr gfx::Color kEmptyGround{0x0d, 0x1b, 0x2a, 255};
// The ground pass covers whole chunks touching the view widened by this much.
constexpr float kGroundMarginPx = 128.0F;

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool is_uniform(const TerrainTuple& t) {
  return t[0] == t[1] && t[1] == t[2] && t[2] == t[3];
}

// Floors instead of truncating, so that -1 px falls in chunk -1 and not in chunk 0.
std::int64_t floor_chunk(double world_px) {
  return static_cast<std::int64_t>(std::floor(world_px / CHUNK_PIXELS));
}

}  // namespace

// An empty clock falls back to the steady clock, and missing settings are read from the process
// environment.
TerrainComponent::TerrainComponent(std::filesystem::path runtime_root, std::function<double()> clock,
                                   std::optional<ChunkBuildSettings> settings)
    : runtime_root_(std::move(runtime_root)),
      clock_(clock ? std::move(clock) : std::function<double()>(steady_seconds)),
      settings_(settings ? *settings : ChunkBuildSettings::from_environment(process_environment())),
      composer_(runtime_root_ / "assets" / "biomes"),
      tile_quads_(gfx::SpriteOrder::kSubmission) {}

TerrainComponent::~TerrainComponent() = default;

std::size_t TerrainComponent::pool_capacity() const {
  // The setting counts tiles while the pool holds whole chunk pictures, hence the division. It
  // rounds down: a limit below CHUNK_TILES gives 0, and released targets are then not kept.
  return static_cast<std::size_t>(settings_.sprite_pool_max / CHUNK_TILES);
}

std::size_t TerrainComponent::transition_count() const {
  std::size_t n = 0;
  // A tuple that could not be composed or placed is remembered with an empty slot and does not
  // count.
  for (const auto& [tuple, slot] : transition_slots_) n += slot ? 1 : 0;
  return n;
}

std::size_t TerrainComponent::variant_count() const {
  std::size_t n = 0;
  for (const auto& [tuple, slots] : variant_slots_) n += slots.size();
  return n;
}

gfx::RenderTarget* TerrainComponent::picture(const ChunkKey& key) {
  const auto it = pictures_.find(key);
  return it == pictures_.end() || !it->second.finished ? nullptr : it->second.target.get();
}

void TerrainComponent::setup(FrameContext& frame) {
  view_ = &frame.view;
  core_ = &frame.core;
}

void TerrainComponent::preload_biome_terrain(const std::string& assets_id) {
  const double t0 = clock_();
  // The slot maps must be emptied together with the atlas, because their numbers would otherwise
  // point at pictures of the new biome. The rotation answers go too, since they come from the old
  // configuration.
  atlas_.reset();
  transition_slots_.clear();
  variant_slots_.clear();
  rotation_enabled_.clear();
  // The seed has to be known before composing. It stays fixed until the next preload and is used
  // again by build_tile to choose variants.
  world_seed_ = view_ != nullptr ? view_->state().connection.world_seed.value_or(0) : 0;
  if (!composer_.load_biome(assets_id)) {
    // The emptied sheet is uploaded even on failure, so that the texture does not keep the
    // previous biome's pictures.
    atlas_.upload();
    return;
  }
  ComposedTerrain composed = composer_.compose_all(world_seed_);
  for (auto& [tuple, image] : composed.transitions) transition_slots_[tuple] = atlas_.add(image);
  for (auto& [tuple, images] : composed.variants) {
    std::vector<int>& slots = variant_slots_[tuple];
    for (const gfx::Image& image : images) {
      // Variants that no longer fit are left out. The list may end up shorter or empty, and
      // build_tile chooses by its actual length.
      if (const auto slot = atlas_.add(image)) slots.push_back(*slot);
    }
  }
  // Uploading the whole sheet now is the warm-up: no terrain texture is first
  // touched while walking.
  atlas_.upload();
  // The chunk pictures too: creating a 512 x 512 target costs about 4 ms on a
  // software renderer, which belongs to the loading, not to a frame while walking.
  while (pool_.size() + pictures_.size() < std::min(pool_capacity(), kMaxPicturesMadeAhead))
    pool_.push_back(std::make_unique<gfx::RenderTarget>(kPictureSize, kPictureSize));
  if (view_ != nullptr) start_terrain_warmup(view_->state().chunks, clock_(), settings_);
  console_print("🗺️  Terrain of {}: {} transitions, {} plain-tile variants ({:.1f} ms)", assets_id,
                transition_count(), variant_count(), (clock_() - t0) * 1000.0);
}

void TerrainComponent::release_chunk_batch(const ChunkKey& key) {
  arrived_at_.erase(key);
  const auto it = pictures_.find(key);
  if (it == pictures_.end()) return;
  // Releasing the chunk under construction also drops its waiting quads, which would otherwise
  // have no picture to go to.
  if (building_ == key) {
    tile_quads_.clear();
    building_.reset();
  }
  // When the pool is full, the target stays in the entry and is destroyed by the erase below.
  if (pool_.size() < pool_capacity()) pool_.push_back(std::move(it->second.target));
  pictures_.erase(it);
}

void TerrainComponent::begin_chunk(const ChunkKey& key) {
  // Waiting quads belong to the picture built before this one, so they must be drawn before
  // building_ changes.
  flush_tiles();
  Picture& p = pictures_[key];
  // A chunk that is built again keeps its target, but disappears from the ground until it is
  // finished once more.
  if (!p.target) {
    if (!pool_.empty()) {
      p.target = std::move(pool_.back());
      pool_.pop_back();
    } else {
      p.target = std::make_unique<gfx::RenderTarget>(kPictureSize, kPictureSize);
    }
  }
  p.finished = false;
  building_ = key;
  // A pooled or reused target still holds old pixels. The clearing is put off to the first flush,
  // where the target is bound.
  building_needs_clear_ = true;
}

std::optional<int> TerrainComponent::transition_slot(const TerrainTuple& tuple) {
  const auto it = transition_slots_.find(tuple);
  if (it != transition_slots_.end()) return it->second;
  // A tuple outside the composed set (terrain ids beyond 0 to 2): composed once,
  // remembered either way.
  std::optional<int> slot;
  if (composer_.config() != nullptr) {
    if (auto image = composer_.compose(tuple, OverlayForcing::kNotForced, std::nullopt))
      slot = atlas_.add(*image);
  }
  // Failures are stored as well; without that, each tile with this tuple would try to compose it
  // again. The next preload forgets them.
  transition_slots_.emplace(tuple, slot);
  return slot;
}

bool TerrainComponent::rotation_enabled(std::int32_t terrain_id) {
  const auto it = rotation_enabled_.find(terrain_id);
  if (it != rotation_enabled_.end()) return it->second;
  const bool on = terrain_random_rotation_enabled(composer_.config(), terrain_id);
  rotation_enabled_.emplace(terrain_id, on);
  return on;
}

void TerrainComponent::build_tile(const ChunkKey& key, const ClientChunk& chunk, int index) {
  const int lx = index % CHUNK_SIZE, ly = index / CHUNK_SIZE;
  const std::int32_t* c = chunk.corners_fast(lx, ly);
  // The chunk names corners with rows growing southwards (nw, ne at the tile's
  // smaller y), while the picture's top row is the tile's larger y: south and
  // north change places.
  const TerrainTuple tuple{c[SW], c[SE], c[NW], c[NE]};
  // The choice of variant gets world tile coordinates, so equal local positions in different
  // chunks are told apart.
  const std::int64_t gx = key.x * CHUNK_SIZE + lx, gy = key.y * CHUNK_SIZE + ly;
  std::optional<int> slot;
  int rotation = 0;
  if (is_uniform(tuple)) {
    const auto v = variant_slots_.find(tuple);
    if (v != variant_slots_.end() && !v->second.empty()) {
      const UniformTileChoice choice = choose_uniform_tile(
          world_seed_, gx, gy, static_cast<int>(v->second.size()), rotation_enabled(tuple[0]));
      slot = v->second[static_cast<std::size_t>(choice.variant)];
      rotation = choice.rotation;
    }
  }
  // Plain tiles without a variant come here too and share the lookup with transitions.
  if (!slot) slot = transition_slot(tuple);
  // A tile without a picture adds no quad, and the colour from the clearing shows there.
  if (!slot || !atlas_.uploaded()) return;
  const gfx::TextureRegion r = atlas_.region(*slot);
  // The picture's corners counter-clockwise from the bottom-left; a turn of r
  // quarters counter-clockwise shows corner (i - r) at screen corner i.
  const float uv[4][2] = {{r.u0, r.v1}, {r.u1, r.v1}, {r.u1, r.v0}, {r.u0, r.v0}};
  const float x0 = static_cast<float>(lx * TILE_SIZE), y0 = static_cast<float>(ly * TILE_SIZE);
  const float pos[4][2] = {
      {x0, y0}, {x0 + TILE_SIZE, y0}, {x0 + TILE_SIZE, y0 + TILE_SIZE}, {x0, y0 + TILE_SIZE}};
  gfx::SpriteVertex v[4];
  for (int i = 0; i < 4; ++i) {
    // With one quarter turn, screen corner 0 takes picture corner (0 - 1 + 4) % 4 = 3, so the
    // picture's top left appears at the bottom left. Adding 4 keeps the index from going negative.
    const int from = (i - rotation + 4) % 4;
    v[i] = {pos[i][0], pos[i][1], uv[from][0], uv[from][1], gfx::kWhite};
  }
  tile_quads_.add_quad(r.texture, v[0], v[1], v[2], v[3]);
}

void TerrainComponent::finish_chunk(const ChunkKey& key) {
  // Must come before building_ is reset, since the flush finds its target through it. Otherwise
  // the last tiles would be thrown away.
  flush_tiles();
  if (const auto a = arrived_at_.find(key); a != arrived_at_.end()) {
    arrival_to_drawn_s_.push_back(clock_() - a->second);
    arrived_at_.erase(a);
  }
  const auto it = pictures_.find(key);
  if (it != pictures_.end()) it->second.finished = true;
  building_.reset();
}

void TerrainComponent::flush_tiles() {
  if (!building_ || core_ == nullptr) {
    tile_quads_.clear();
    return;
  }
  const auto it = pictures_.find(*building_);
  if (it == pictures_.end() || !it->second.target) {
    tile_quads_.clear();
    return;
  }
  // A chunk without any quads still needs one pass to clear its target; after that, empty flushes
  // cost nothing.
  if (tile_quads_.empty() && !building_needs_clear_) return;
  gfx::Camera2D local(kPictureSize, kPictureSize);
  // Centring the camera on the picture makes chunk-local pixels match the target, with (0, 0) at
  // its lower-left corner.
  local.set_position({kPictureSize / 2.0F, kPictureSize / 2.0F});
  core_->begin_pass(local, gfx::BlendMode::kOpaque, it->second.target.get());
  if (building_needs_clear_) core_->clear_target(kEmptyGround);
  // Later flushes of the same picture must add to the tiles already there, so the clearing happens
  // once per begin_chunk.
  building_needs_clear_ = false;
  core_->draw(tile_quads_);
  core_->end_pass();
  tile_quads_.clear();
}

void TerrainComponent::update(FrameContext& frame) {
  if (view_ == nullptr) return;
  ChunkCacheState& cache = view_->state().chunks;
  const double now = clock_();
  note_zoom_for_chunk_boost(cache, cache.camera_zoom, now, settings_);
  // A picture left half-drawn by the previous frame is still `building_`.
  if (cache.chunk_tile_build_active_key != building_) {
    // The cache has moved to another chunk or stopped since the last frame, so the waiting quads
    // no longer belong to the active picture.
    tile_quads_.clear();
    building_ = cache.chunk_tile_build_active_key;
  }
  if (!cache.chunk_tile_build_queue.empty() || cache.chunk_tile_build_active_key) {
    longest_building_frame_s_ = std::max(longest_building_frame_s_, frame.dt_s);
    // A chunk waiting over several frames keeps its first time, because try_emplace leaves
    // existing entries alone. Its delay is thus measured from the first frame it was seen in the
    // queue.
    for (const ChunkKey& key : cache.chunk_tile_build_queue) arrived_at_.try_emplace(key, now);
  }
  const auto& p = view_->state().player;
  const std::int64_t pcx = std::isfinite(p.x) ? floor_chunk(p.x) : 0;
  const std::int64_t pcy = std::isfinite(p.y) ? floor_chunk(p.y) : 0;
  last_build_ = build_chunk_tiles(cache, pcx, pcy, now, clock_, settings_, *this);
  // A chunk finished during this call has already reset building_, so the count of tiles done is
  // needed to notice that a target was drawn to.
  const bool drew = building_.has_value() || last_build_.tiles_done > 0;
  flush_tiles();
  if (drew) {
    // Leave the window bound for whatever draws next.
    core_->begin_pass(frame.world_camera, gfx::BlendMode::kAlpha);
    core_->end_pass();
  }
}

void TerrainComponent::draw(DrawPass pass, FrameContext& frame) {
  if (pass != DrawPass::kGround || view_ == nullptr) return;
  count_gpu_prewarm_frame(view_->state().chunks);
  draw_ground(frame);
}

void TerrainComponent::draw_ground(FrameContext& frame) {
  if (pictures_.empty()) return;
  const gfx::ViewRect r = frame.world_camera.view_rect();
  const std::int64_t layer = view_->state().connection.layer();
  const std::int64_t c0 = floor_chunk(r.left - kGroundMarginPx);
  // Taking off one pixel keeps an edge that lies exactly on a border from pulling in the next
  // chunk: with 512-px chunks, 1024 becomes 1023 and gives chunk 1, not 2.
  const std::int64_t c1 = floor_chunk(r.right + kGroundMarginPx - 1.0F);
  const std::int64_t r0 = floor_chunk(r.bottom - kGroundMarginPx);
  const std::int64_t r1 = floor_chunk(r.top + kGroundMarginPx - 1.0F);
  ground_scratch_.clear();
  // A zoom far out of range could ask for a huge rectangle: only loaded pictures count.
  if ((c1 - c0 + 1) * (r1 - r0 + 1) > static_cast<std::int64_t>(4 * pictures_.size() + 64)) {
    // With 10 pictures the limit is 4 * 10 + 64 = 104 cells; a larger rectangle is answered by
    // going through the pictures instead of the cells.
    for (const auto& [key, p] : pictures_) {
      if (p.finished && key.layer == layer && key.x >= c0 && key.x <= c1 && key.y >= r0 && key.y <= r1) {
        ground_scratch_.emplace_back(key, p.target->texture().id());
      }
    }
    // Sorting makes the sequence independent of the map's order, so an unchanged view compares
    // equal to the last one and the batch is kept.
    std::sort(ground_scratch_.begin(), ground_scratch_.end());
  } else {
    for (std::int64_t x = c0; x <= c1; ++x) {
      for (std::int64_t y = r0; y <= r1; ++y) {
        const auto it = pictures_.find({layer, x, y});
        if (it != pictures_.end() && it->second.finished) {
          ground_scratch_.emplace_back(it->first, it->second.target->texture().id());
        }
      }
    }
  }
  // The texture id is part of the comparison because a chunk that was released and loaded again
  // may have got another target. Tiles redrawn into the same target need no new quads.
  if (ground_scratch_ != ground_sequence_ || ground_batch_.empty()) {
    ground_sequence_.swap(ground_scratch_);
    ground_batch_.clear();
    for (const auto& [key, texture] : ground_sequence_) {
      // The lookup cannot fail, as the sequence was gathered from pictures_ in this same call.
      const gfx::RenderTarget& t = *pictures_.at(key).target;
      ground_batch_.add(t.region(), static_cast<float>(key.x * CHUNK_PIXELS),
                        static_cast<float>(key.y * CHUNK_PIXELS), static_cast<float>(kPictureSize),
                        static_cast<float>(kPictureSize));
    }
  }
  if (ground_batch_.empty()) return;
  // Every terrain picture is opaque: no blending, the cheapest fill there is.
  frame.core.set_blend(gfx::BlendMode::kOpaque);
  frame.core.draw(ground_batch_);
  // Restores alpha blending, which the opaque ground draw had switched off, for what is drawn
  // next.
  frame.core.set_blend(gfx::BlendMode::kAlpha);
}

TerrainComponent::ArrivalStats TerrainComponent::arrival_stats() const {
  ArrivalStats out;
  out.chunks = arrival_to_drawn_s_.size();
  out.longest_frame_ms = longest_building_frame_s_ * 1000.0;
  if (arrival_to_drawn_s_.empty()) return out;
  std::vector<double> sorted = arrival_to_drawn_s_;
  std::sort(sorted.begin(), sorted.end());
  // For an even count this is the upper of the two middle values: 10, 20, 30 and 40 ms give 30 ms.
  out.median_ms = sorted[sorted.size() / 2] * 1000.0;
  out.max_ms = sorted.back() * 1000.0;
  return out;
}

void TerrainComponent::shutdown() {
  if (const ArrivalStats a = arrival_stats(); a.chunks > 0) {
    console_print(
        "🗺️  Terrain: {} chunks drawn, arrival to drawn median {:.0f} ms, max {:.0f} ms; "
        "longest frame while chunks waited {:.1f} ms",
        a.chunks, a.median_ms, a.max_ms, a.longest_frame_ms);
  }
  // The batches refer to the pictures' textures, so they are emptied before the targets are
  // destroyed.
  ground_batch_.clear();
  tile_quads_.clear();
  pictures_.clear();
  pool_.clear();
}

}  // namespace morevanth
