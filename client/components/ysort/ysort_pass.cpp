/*
 * Turns each frame's entries into a drawing order and keeps the sprite batch in step with it at
 * little cost. run() indexes the entries by sprite key, then either sorts them or replays the
 * stored key order, drops those without a valid region, fades walls through their tint and lets
 * fill_batch() compare the result with what the batch holds. Sprite keys carry the order between
 * frames, because an index into the entries means nothing in the next one. The index must be
 * filled before needs_resort() and reuse_order(), and tints changed before the batch comparison.
 */
#include "client/components/ysort/ysort_pass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "client/components/ysort/sort_keys.h"

namespace morevanth {
namespace {

// NaN would break the ordering; it goes to the front (drawn last).
double sort_key(const YSortEntry& e) {
  return std::isnan(e.key) ? -std::numeric_limits<double>::infinity() : e.key;
}

// Tests the sprite's centre, edges included; its size plays no part, so a caller that wants near
// misses passes a margin.
bool inside(const YSortEntry& e, const gfx::ViewRect& r, float margin = 0.0F) {
  return e.center_x >= r.left - margin && e.center_x <= r.right + margin && e.center_y >= r.bottom - margin &&
         e.center_y <= r.top + margin;
}

// Has to cover every argument given to replace_centered(): a value left out here could change
// without its quad being rewritten.
bool same_quad(const YSortEntry& a, const YSortEntry& b) {
  return a.region.texture == b.region.texture && a.region.u0 == b.region.u0 && a.region.v0 == b.region.v0 &&
         a.region.u1 == b.region.u1 && a.region.v1 == b.region.v1 && a.center_x == b.center_x &&
         a.center_y == b.center_y && a.width == b.width && a.height == b.height && a.tint == b.tint &&
         a.rotation_deg == b.rotation_deg;
}

// Floor keeps rows 16 px high below zero too. A centre y of 100 has its feet at 70, which is row
// 4; at 110 they reach 80 and row 5.
std::int64_t feet_row(float y) {
  const double row = std::floor((static_cast<double>(y) - ysort::kFeetOffsetY) / YSortPass::kFeetRow);
  // The clamp comes before the cast because converting an out-of-range double to an integer is
  // undefined; NaN and infinities become row 0.
  return std::isfinite(row) ? static_cast<std::int64_t>(std::clamp(row, -1.0e15, 1.0e15)) : 0;
}

}  // namespace

YSortPass::FrameReport YSortPass::run(std::vector<YSortEntry>& entries, const gfx::ViewRect& cull,
                                      gfx::SpriteBatch& batch) {
  ++frame_;
  const YSortEntry* local = nullptr;
  std::uint64_t feet_hash = 0;
  index_of_key_.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const YSortEntry& e = entries[i];
    // Keys are expected to be distinct within a frame: a repeated one overwrites the earlier
    // index.
    index_of_key_[sprite_key(e)] = i;
    if (e.tier == SortTier::kLocalPlayer && local == nullptr) local = &e;
    if (e.tier == SortTier::kRemotePlayer) {
      // Multiplying before the xor makes the hash depend on the order of the players as well as
      // their rows. Overflow simply wraps, the type being unsigned.
      feet_hash = (feet_hash * 1315423911ULL) ^ static_cast<std::uint64_t>(feet_row(e.center_y));
    }
  }

  FrameReport report;
  if (needs_resort(entries, local, feet_hash)) {
    resort(entries, cull);
    report.resorted = true;
    // The reference values move only at a sort, so small steps add up: at 5 px a frame the local
    // player triggers the next sort on the fourth frame, at 20 px.
    last_count_ = entries.size();
    last_had_local_ = local != nullptr;
    if (local != nullptr) last_local_y_ = local->center_y;
    last_feet_hash_ = feet_hash;
  } else {
    reuse_order(entries, cull, local);
  }

  // Only this frame's list shrinks. The key stays in sorted_keys_, so the sprite regains its place
  // once its region is valid.
  std::erase_if(drawn_, [&](std::size_t i) { return !entries[i].region.valid(); });
  if (local != nullptr && frame_ % kSeeThroughPeriod == 0) update_see_through(entries, cull, *local);
  if (!wall_alpha_.empty()) {
    for (std::size_t i : drawn_) {
      YSortEntry& e = entries[i];
      if (e.tier != SortTier::kWall) continue;
      const auto alpha = wall_alpha_.find(sprite_key(e));
      // Scales the existing alpha: 255 becomes 120, and 128 becomes 60. This writes to the
      // caller's entries, so tints must be set afresh for each run, or 120 would fade on to 56.
      if (alpha != wall_alpha_.end()) e.tint.a = static_cast<std::uint8_t>(e.tint.a * alpha->second / 255);
    }
  }
  const FrameReport filled = fill_batch(entries, batch);
  report.batch_rebuilt = filled.batch_rebuilt;
  report.quads_rewritten = filled.quads_rewritten;
  report.drawn = drawn_.size();
  return report;
}

bool YSortPass::needs_resort(const std::vector<YSortEntry>& entries, const YSortEntry* local,
                             std::uint64_t feet_hash) {
  // The equal count also supports the key check at the end: with distinct keys, if every old one
  // is still present there is no room for a new one.
  if (!sorted_once_ || entries.size() != last_count_ || (local != nullptr) != last_had_local_) return true;
  if (local != nullptr &&
      std::abs(static_cast<double>(local->center_y) - last_local_y_) > kLocalResortDistance)
    return true;
  if (feet_hash != last_feet_hash_) return true;
  // Same count, but one sprite went and another came: the old order cannot place it.
  for (std::uint64_t key : sorted_keys_) {
    if (!index_of_key_.contains(key)) return true;
  }
  return false;
}

void YSortPass::resort(const std::vector<YSortEntry>& entries, const gfx::ViewRect& cull) {
  sorted_once_ = true;
  ++sort_count_;
  drawn_.resize(entries.size());
  std::iota(drawn_.begin(), drawn_.end(), std::size_t{0});
  // Stability keeps sprites with equal key and tier in the order they were collected, so they do
  // not swap places from one sort to the next.
  std::stable_sort(drawn_.begin(), drawn_.end(), [&](std::size_t a, std::size_t b) {
    const double ka = sort_key(entries[a]);
    const double kb = sort_key(entries[b]);
    if (ka != kb) return ka > kb;
    return entries[a].tier < entries[b].tier;
  });
  // The order keeps every sprite (so later frames can cull against a moving
  // view without sorting again); this frame draws resources in view only.
  sorted_keys_.clear();
  for (std::size_t i : drawn_) sorted_keys_.push_back(sprite_key(entries[i]));
  std::erase_if(drawn_, [&](std::size_t i) {
    return entries[i].tier == SortTier::kResource && !inside(entries[i], cull);
  });
}

// Replays the stored keys through this frame's index, giving current positions in the old relative
// order. `local` must point into `entries`, as it is recognised by address.
void YSortPass::reuse_order(const std::vector<YSortEntry>& entries, const gfx::ViewRect& cull,
                            const YSortEntry* local) {
  drawn_.clear();
  for (std::uint64_t key : sorted_keys_) {
    const auto found = index_of_key_.find(key);
    if (found == index_of_key_.end()) continue;
    const YSortEntry& e = entries[found->second];
    if (&e == local || inside(e, cull)) drawn_.push_back(found->second);
  }
  // When the cull rejects everything, the whole order is taken unculled.
  if (drawn_.empty()) {
    for (std::uint64_t key : sorted_keys_) {
      const auto found = index_of_key_.find(key);
      if (found != index_of_key_.end()) drawn_.push_back(found->second);
    }
  }
}

void YSortPass::update_see_through(const std::vector<YSortEntry>& entries, const gfx::ViewRect& cull,
                                   const YSortEntry& local) {
  // Starting from empty makes a wall opaque again once the player has left its band.
  wall_alpha_.clear();
  const double feet = static_cast<double>(local.center_y) - ysort::kFeetOffsetY;
  for (const YSortEntry& e : entries) {
    if (e.tier != SortTier::kWall || !e.may_see_through) continue;
    if (!inside(e, cull, static_cast<float>(kSeeThroughOutside))) continue;
    // The reach is measured from the wall's centre: a wall 64 wide is considered up to 54 px to
    // either side.
    if (std::abs(e.center_x - local.center_x) > e.width * 0.75F + 6.0F) continue;
    // With the player at y 200 the feet are at 170: a wall with key 120 is 50 behind and fades,
    // key 100 is 70 away and key 180 gives -10, so neither does.
    const double behind = feet - e.key;
    if (behind >= 0.0 && behind <= kSeeThroughBand) wall_alpha_[sprite_key(e)] = kSeeThroughAlpha;
  }
}

YSortPass::FrameReport YSortPass::fill_batch(const std::vector<YSortEntry>& entries,
                                             gfx::SpriteBatch& batch) {
  FrameReport report;
  // in_batch_ mirrors the batch slot by slot. Checking the batch's own size as well forces a
  // rebuild if it was emptied elsewhere.
  bool same_sequence = in_batch_.size() == drawn_.size() && batch.size() == drawn_.size();
  for (std::size_t n = 0; same_sequence && n < drawn_.size(); ++n) {
    same_sequence = sprite_key(in_batch_[n]) == sprite_key(entries[drawn_[n]]);
  }
  if (!same_sequence) {
    batch.clear();
    in_batch_.clear();
    for (std::size_t i : drawn_) {
      const YSortEntry& e = entries[i];
      batch.add_centered(e.region, e.center_x, e.center_y, e.width, e.height, e.tint, e.rotation_deg);
      in_batch_.push_back(e);
    }
    report.batch_rebuilt = true;
    return report;
  }
  for (std::size_t n = 0; n < drawn_.size(); ++n) {
    const YSortEntry& e = entries[drawn_[n]];
    if (same_quad(in_batch_[n], e)) continue;
    batch.replace_centered(n, e.region, e.center_x, e.center_y, e.width, e.height, e.tint, e.rotation_deg);
    // The copy must follow the quad, or the next frame would be compared with outdated values.
    in_batch_[n] = e;
    ++report.quads_rewritten;
  }
  return report;
}

}  // namespace morevanth
