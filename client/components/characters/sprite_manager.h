// The characters the game can draw: the folders under assets/characters, each
// loaded once (on first use) and shared by every sprite made of it, so a
// remote player arriving costs no folder scan and no image decoding.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/components/characters/character_frames.h"
#include "client/components/characters/directional_sprite.h"

namespace morevanth {

class SpriteManager {
 public:
  // `characters_dir` is the folder holding one folder per character.
  SpriteManager(std::filesystem::path characters_dir, FrameLoader load, LogSink log = console_log_sink());

  // Names of the non-hidden folders of the characters folder, sorted (none
  // when it is missing). Read once.
  const std::vector<std::string>& list_available_characters() const { return available_; }
  bool has_character(std::string_view name) const;

  // The images of a listed character, loaded on first use; null for a name
  // that is not listed.
  std::shared_ptr<const CharacterFrames> frames(std::string_view name);
  // A sprite of that character facing south; one without images for an
  // unlisted name.
  DirectionalSprite8Way create_sprite(std::string_view name, double scale = 1.0);

  const std::filesystem::path& characters_dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  FrameLoader load_;
  LogSink log_;
  std::vector<std::string> available_;
  std::unordered_map<std::string, std::shared_ptr<const CharacterFrames>> loaded_;
};

}  // namespace morevanth
