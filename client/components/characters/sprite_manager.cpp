/*
 * Lists the character folders once at construction and hands out sprites that share one loaded
 * image set per character. create_sprite goes through frames, which loads on first use and answers
 * from loaded_ afterwards.
 */
#include "client/components/characters/sprite_manager.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace morevanth {
namespace fs = std::filesystem;

SpriteManager::SpriteManager(fs::path characters_dir, FrameLoader load, LogSink log)
    : load_(std::move(load)), log_(std::move(log)) {
  std::error_code ec;
  dir_ = fs::absolute(characters_dir, ec).lexically_normal();
  if (ec) dir_ = std::move(characters_dir);
  // A missing folder sets ec, the loop does not run and the list stays empty. The entry check has
  // its own error code, so one unreadable entry is skipped without ending the scan.
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code dir_ec;
    if (!name.empty() && name.front() != '.' && it->is_directory(dir_ec)) available_.push_back(name);
  }
  std::sort(available_.begin(), available_.end());
  if (log_) {
    log_("✅ SpriteManager initialized");
    log_("   Characters folder: " + dir_.string());
  }
}

bool SpriteManager::has_character(std::string_view name) const {
  return std::find(available_.begin(), available_.end(), name) != available_.end();
}

std::shared_ptr<const CharacterFrames> SpriteManager::frames(std::string_view name) {
  if (!has_character(name)) return nullptr;
  auto found = loaded_.find(std::string(name));
  if (found != loaded_.end()) return found->second;
  // Whatever the load returns is kept, even a set without images, so files added later are not
  // picked up.
  auto frames = std::make_shared<const CharacterFrames>(load_character_frames(dir_, name, load_, log_));
  loaded_.emplace(std::string(name), frames);
  return frames;
}

DirectionalSprite8Way SpriteManager::create_sprite(std::string_view name, double scale) {
  auto loaded = frames(name);
  if (!loaded) loaded = std::make_shared<const CharacterFrames>();
  return DirectionalSprite8Way(std::move(loaded), scale);
}

}  // namespace morevanth
