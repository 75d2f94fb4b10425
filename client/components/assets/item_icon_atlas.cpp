/*
 * Maps item ids to icon regions on an atlas, loading the files a few at a time. An id is first
 * resolved to a sprite path; find() answers the region if that path is loaded and otherwise queues
 * it, and pump() later works through the queue by calling load(). Regions are keyed by path, so
 * items with the same sprite share one region.
 */
#include "client/components/assets/item_icon_atlas.h"

#include <chrono>
#include <utility>

#include "client/gfx/image.h"
#include "client/services/asset_cache.h"
#include "shared/item_registry.h"

namespace morevanth {

// The registry's sprite wins when it is set and not empty. Otherwise only kRegistryOrDefault
// yields a path, and an empty id yields none in either mode.
std::optional<std::string> item_icon_path(std::string_view item_id, IconSource source) {
  if (item_id.empty()) return std::nullopt;
  if (const ItemPtr item = get_item(item_id); item && item->sprite && !item->sprite->empty()) {
    return *item->sprite;
  }
  if (source == IconSource::kRegistryOrDefault) return default_item_icon_path(item_id);
  return std::nullopt;
}

ItemIconAtlas::ItemIconAtlas(std::filesystem::path runtime_root, LogSink log, IconLoadQueue::Clock clock)
    : root_(std::move(runtime_root)), log_(std::move(log)), clock_(std::move(clock)) {
  // Without a supplied clock, time is read in seconds from the steady clock, which never jumps
  // backwards during a budget measurement.
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
  }
}

// An empty answer can mean "not yet" as well as "no icon", so callers ask again on later frames;
// failed() tells the two apart.
std::optional<gfx::TextureRegion> ItemIconAtlas::find(std::string_view item_id, IconSource source) {
  const std::optional<std::string> path = item_icon_path(item_id, source);
  if (!path) return std::nullopt;
  if (const auto found = regions_.find(*path); found != regions_.end()) return found->second;
  queue_.request(*path);
  return std::nullopt;
}

void ItemIconAtlas::request(const std::vector<std::string>& item_ids, IconSource source) {
  for (const std::string& id : item_ids) {
    if (const auto path = item_icon_path(id, source)) queue_.request(*path);
  }
}

// An id with no path counts as failed, because no load could ever produce its icon. One that is
// still queued does not.
bool ItemIconAtlas::failed(std::string_view item_id, IconSource source) const {
  const auto path = item_icon_path(item_id, source);
  return !path || queue_.state(*path) == IconLoadQueue::State::kFailed;
}

std::size_t ItemIconAtlas::pump(std::uint64_t frame, const IconLoadBudget& budget) {
  // Several callers may pump in the same frame, but only the first does any work, so the budget is
  // spent once per frame number.
  if (pumped_frame_ == frame) return 0;
  pumped_frame_ = frame;
  return queue_.pump(budget, clock_, [this](const std::string& path) { return load(path); });
}

std::size_t ItemIconAtlas::load_all() {
  // The budget's count is the queue length, so 3 queued icons give a budget of 3. pumped_frame_ is
  // left alone, so a normal pump() can still run in the same frame.
  return queue_.pump(IconLoadBudget{queue_.queued(), 1e9}, clock_,
                     [this](const std::string& path) { return load(path); });
}

// Draws nothing and answers false while the icon is not loaded, though the lookup has queued it by
// then.
bool ItemIconAtlas::add(gfx::SpriteBatch& batch, std::string_view item_id, float x, float y, float size,
                        IconSource source, gfx::Color tint) {
  const auto region = find(item_id, source);
  if (!region) return false;
  batch.add(*region, x, y, size, size, tint);
  return true;
}

bool ItemIconAtlas::load(const std::string& path) {
  const std::string file = normalize_asset_path(path, root_);
  // With an error code passed in, a file system error reads as a missing file instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    if (log_) log_("⚠ Item icon missing: " + file);
    return false;
  }
  std::string error;
  const std::optional<gfx::Image> image = gfx::load_image(file, &error);
  if (!image || image->empty()) {
    if (log_) log_("⚠ Item icon cannot be decoded: " + file + (error.empty() ? "" : " (" + error + ")"));
    return false;
  }
  const gfx::TextureRegion region = atlas_.add(*image);
  if (!region.valid()) return false;
  // Stored under the path as requested, not the normalised file name, because find() looks it up
  // that way.
  regions_.emplace(path, region);
  return true;
}

}  // namespace morevanth
