// Every item icon on one atlas texture, so a panel draws all the icons of a
// frame with one sprite batch and one draw call. Icons are loaded on demand and
// spread over frames (IconLoadQueue): find() queues an icon it does not have
// yet and answers nothing until a later pump() has loaded it; a failed load is
// remembered and its item simply shows no icon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/gfx/sprite_batch.h"
#include "client/gfx/texture_atlas.h"
#include "client/services/log_sink.h"
#include "client/view/icon_load_queue.h"

namespace morevanth {

// Where an item's icon comes from.
enum class IconSource {
  kRegistry,           // only the registry's sprite path
  kRegistryOrDefault,  // the sprite path, else assets/items/icons/<id>.png
};

// The icon path of an item (relative to the runtime root), or nothing.
std::optional<std::string> item_icon_path(std::string_view item_id, IconSource source);

class ItemIconAtlas {
 public:
  static constexpr int kPageSize = 512;  // room for 225 icons of 32 x 32

  explicit ItemIconAtlas(std::filesystem::path runtime_root, LogSink log = console_log_sink(),
                         IconLoadQueue::Clock clock = {});

  // The icon of an item when it is on the atlas; otherwise the icon is queued
  // (unless it failed before) and nothing is answered this time.
  std::optional<gfx::TextureRegion> find(std::string_view item_id,
                                         IconSource source = IconSource::kRegistryOrDefault);
  // Queues icons without asking for them yet (the warm-up's list).
  void request(const std::vector<std::string>& item_ids, IconSource source = IconSource::kRegistryOrDefault);
  // True once an item's icon is known to be missing or broken.
  bool failed(std::string_view item_id, IconSource source = IconSource::kRegistryOrDefault) const;

  // The frame's loading: at most once per frame number, within `budget`.
  // Panels call it from their update; the second caller of a frame does nothing.
  std::size_t pump(std::uint64_t frame, const IconLoadBudget& budget = kIconFrameBudget);
  // Loads everything queued now, without a budget.
  std::size_t load_all();

  // A square icon of `size` with its lower-left corner at (x, y); false (and
  // nothing added) when the icon is not available.
  bool add(gfx::SpriteBatch& batch, std::string_view item_id, float x, float y, float size,
           IconSource source = IconSource::kRegistryOrDefault, gfx::Color tint = gfx::kWhite);

  const gfx::TextureAtlas& atlas() const { return atlas_; }
  std::size_t queued() const { return queue_.queued(); }

 private:
  bool load(const std::string& path);

  std::filesystem::path root_;
  LogSink log_;
  IconLoadQueue::Clock clock_;
  IconLoadQueue queue_;  // keyed by icon path
  gfx::TextureAtlas atlas_{kPageSize, 1};
  std::unordered_map<std::string, gfx::TextureRegion> regions_;  // icon path -> region
  std::optional<std::uint64_t> pumped_frame_;
};

}  // namespace morevanth
