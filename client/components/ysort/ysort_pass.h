// The depth-sorted pass: characters, walls, furniture and resources drawn
// back to front by their depth keys (largest first), equal keys in tier order
// (local player, remote players, walls, furniture, resources), coal ore always
// at the back.
//
// Sorting every frame is wasted work while nothing crosses anything, so the
// order is kept between frames and redone only when the number of entries
// changes, an entry appears that the last order does not hold, the local
// player has moved more than 16 px vertically since the last sort, or a
// remote player's feet enter another 16-px row. Between sorts the last order
// is reused, culled to the view (the local player always kept).
//
// Every third frame the wall faces the local player stands just behind (a
// 64-px band north of the face's horizon line, within the wall's width) fade
// to alpha 120 so the player stays visible; the alphas hold until the next
// such frame.
//
// The sprite batch is rebuilt only when the sequence of drawn identities
// changes; otherwise only the quads that moved or changed image are rewritten,
// and an unchanged frame uploads nothing. No GL here until the batch is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "client/components/component.h"
#include "client/gfx/camera2d.h"
#include "client/gfx/sprite_batch.h"

namespace morevanth {

class YSortPass {
 public:
  static constexpr double kLocalResortDistance = 16.0;
  static constexpr double kFeetRow = 16.0;
  static constexpr int kSeeThroughPeriod = 3;
  static constexpr double kSeeThroughBand = 64.0;
  static constexpr double kSeeThroughOutside = 64.0;
  static constexpr std::uint8_t kSeeThroughAlpha = 120;

  struct FrameReport {
    bool resorted = false;
    bool batch_rebuilt = false;
    std::size_t quads_rewritten = 0;
    std::size_t drawn = 0;
  };

  // Orders this frame's `entries` (as the components collected them) inside the
  // culling rectangle, applies the see-through alphas and brings `batch` up to
  // date. The batch must be in submission order.
  FrameReport run(std::vector<YSortEntry>& entries, const gfx::ViewRect& cull, gfx::SpriteBatch& batch);

  // The entries drawn this frame, in drawing order (indices into the last
  // run's entries).
  const std::vector<std::size_t>& draw_order() const { return drawn_; }
  std::size_t sort_count() const { return sort_count_; }

  // What identifies a sprite across frames: its tier and identity.
  static std::uint64_t sprite_key(const YSortEntry& e) {
    return (static_cast<std::uint64_t>(e.tier) << 56) ^ e.identity;
  }

 private:
  bool needs_resort(const std::vector<YSortEntry>& entries, const YSortEntry* local, std::uint64_t feet_hash);
  void resort(const std::vector<YSortEntry>& entries, const gfx::ViewRect& cull);
  void reuse_order(const std::vector<YSortEntry>& entries, const gfx::ViewRect& cull,
                   const YSortEntry* local);
  void update_see_through(const std::vector<YSortEntry>& entries, const gfx::ViewRect& cull,
                          const YSortEntry& local);
  FrameReport fill_batch(const std::vector<YSortEntry>& entries, gfx::SpriteBatch& batch);

  bool sorted_once_ = false;
  std::size_t last_count_ = 0;
  double last_local_y_ = 0.0;
  bool last_had_local_ = false;
  std::uint64_t last_feet_hash_ = 0;
  std::vector<std::uint64_t> sorted_keys_;                       // the last sort's order
  std::unordered_map<std::uint64_t, std::size_t> index_of_key_;  // scratch: this frame's entries
  std::vector<std::size_t> drawn_;
  std::uint64_t frame_ = 0;
  std::unordered_map<std::uint64_t, std::uint8_t> wall_alpha_;  // walls seen through (others are opaque)
  std::vector<YSortEntry> in_batch_;                            // what the batch holds, in order
  std::size_t sort_count_ = 0;
};

}  // namespace morevanth
