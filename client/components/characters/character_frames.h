// The images of one character read from its folder under assets/characters:
// a still per direction, walk frames per direction and the frames of each
// action per direction. Loaded once per character and shared by every sprite
// of that character.
//
// Folder layout:
//   <name>/rotations/<direction>.png          (or <name>/<direction>.png when
//                                              there is no rotations folder)
//   <name>/animations/walk/<direction>/frame_*.png   ("walking" when "walk" is absent)
//   <name>/animations/<action folder>/<direction>/frame_*.png
//   <name>/animations/custom-death/{south,north-east,north-west}/frame_*.png
// Frames play in file-name order.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/gfx/texture.h"
#include "client/services/log_sink.h"

namespace morevanth {

// Directions are indexed as in shared/geometry.h (0 = east, counter-clockwise).
using FrameList = std::vector<gfx::TextureRegion>;
using DirectionFrames = std::array<FrameList, 8>;

inline constexpr std::string_view kActionPickingUp = "picking_up";
inline constexpr std::string_view kActionThrowObject = "throw_object";
inline constexpr std::string_view kActionDrinking = "drinking";
inline constexpr std::string_view kActionDeath = "custom-death";

struct CharacterFrames {
  std::string name;
  std::array<std::optional<gfx::TextureRegion>, 8> stills;
  DirectionFrames walk;
  // Only actions with at least one frame in some direction are present.
  std::unordered_map<std::string, DirectionFrames> actions;

  bool has_any_image() const;
  const DirectionFrames* action(std::string_view key) const;
};

// Loads one image file; absent (with the reason in `error`) when it cannot.
using FrameLoader =
    std::function<std::optional<gfx::TextureRegion>(const std::filesystem::path& file, std::string* error)>;

// The folder names tried, in order, for an action key (empty for an unknown key).
const std::vector<std::string_view>& action_folder_names(std::string_view action_key);

// Reads the character `name` from `characters_dir`. A missing folder (or a
// name that is not a plain folder name) gives no images and one console line;
// images that fail to load are reported and skipped.
CharacterFrames load_character_frames(const std::filesystem::path& characters_dir, std::string_view name,
                                      const FrameLoader& load, const LogSink& log);

}  // namespace morevanth
