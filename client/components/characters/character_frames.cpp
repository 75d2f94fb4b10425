/*
 * Builds one character's image set from its folder through the caller's loader.
 * load_character_frames() reads stills first, then walk frames, because a direction without walk
 * frames borrows its still. Actions and death follow, and each enters the map only if some frame
 * loaded. A missing folder or a failed image leaves its slot empty and the rest goes on, so
 * readers must expect empty directions.
 */
#include "client/components/characters/character_frames.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "shared/geometry.h"

namespace morevanth {
namespace fs = std::filesystem;
namespace {

// The order the folders are read in (it only shows in the log).
constexpr std::array<std::string_view, 8> kLoadOrder = {"south", "south-east", "east", "north-east",
                                                        "north", "north-west", "west", "south-west"};

// An unknown name maps to south instead of failing, so callers must pass real direction names or
// they would overwrite the south slot.
std::size_t index_of(std::string_view direction) {
  for (std::size_t i = 0; i < DIRECTION_INDEX_TO_STRING.size(); ++i) {
    if (DIRECTION_INDEX_TO_STRING[i] == direction) return i;
  }
  return static_cast<std::size_t>(DIRECTION_SOUTH);
}

// The error_code overload makes an unreadable or missing path answer false instead of throwing;
// is_file() does the same.
bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// "frame_*.png" files of a folder in file-name order.
std::vector<fs::path> frame_files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A folder that cannot be opened sets ec and gives no files. An error while stepping ends the
  // loop and keeps the files found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.size() >= 10 && file.starts_with("frame_") && file.ends_with(".png") && is_file(it->path())) {
      files.push_back(it->path());
    }
  }
  // Directory iteration has no defined order, so the sort fixes the playback order. It compares
  // text, not numbers: frame_10.png comes before frame_2.png, so frame numbers need leading zeros.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  return files;
}

FrameList load_frames(const fs::path& folder, std::string_view direction, const FrameLoader& load,
                      const LogSink& log) {
  FrameList frames;
  for (const fs::path& file : frame_files(folder)) {
    std::string error;
    if (auto region = load(file, &error)) {
      frames.push_back(*region);
    } else if (log) {
      log("⚠️ Failed to load frame " + std::string(direction) + "/" + file.filename().string() + ": " +
          error);
    }
  }
  return frames;
}

// Frames of every direction of one animation folder; whether any direction had some.
bool load_direction_folders(const fs::path& animation_dir, DirectionFrames& out, const FrameLoader& load,
                            const LogSink& log) {
  bool any = false;
  for (std::string_view direction : kLoadOrder) {
    const fs::path folder = animation_dir / std::string(direction);
    if (!is_dir(folder)) continue;
    FrameList frames = load_frames(folder, direction, load, log);
    // A direction whose frames all failed leaves its slot in `out` untouched and does not count as
    // found.
    if (frames.empty()) continue;
    out[index_of(direction)] = std::move(frames);
    any = true;
  }
  return any;
}

// Accepts a single path component only, so the joined path stays a direct child of the characters
// folder.
bool plain_folder_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

bool CharacterFrames::has_any_image() const {
  for (const auto& s : stills) {
    if (s) return true;
  }
  for (const FrameList& f : walk) {
    if (!f.empty()) return true;
  }
  return !actions.empty();
}

// Null means the action is absent. A found action may still have empty lists for some directions,
// and the pointer is good only while `actions` keeps that entry.
const DirectionFrames* CharacterFrames::action(std::string_view key) const {
  const auto it = actions.find(std::string(key));
  return it == actions.end() ? nullptr : &it->second;
}

// The lists are function-local statics, so the returned reference stays valid after the call, also
// for the empty list of an unknown key.
const std::vector<std::string_view>& action_folder_names(std::string_view action_key) {
  static const std::vector<std::string_view> picking_up = {"picking-up", "picking_up", "picking up",
                                                           "pickingup"};
  static const std::vector<std::string_view> throw_object = {"throw-object", "throw_object", "throw object",
                                                             "throwobject"};
  static const std::vector<std::string_view> drinking = {"drinking"};
  static const std::vector<std::string_view> none;
  if (action_key == kActionPickingUp) return picking_up;
  if (action_key == kActionThrowObject) return throw_object;
  if (action_key == kActionDrinking) return drinking;
  return none;
}

CharacterFrames load_character_frames(const fs::path& characters_dir, std::string_view name,
                                      const FrameLoader& load, const LogSink& log) {
  CharacterFrames out;
  out.name = std::string(name);
  const fs::path folder = characters_dir / std::string(name);
  if (!plain_folder_name(name) || !is_dir(folder)) {
    if (log) log("⚠️ Character directory not found: " + folder.string());
    return out;
  }

  // Stills.
  const fs::path rotations = is_dir(folder / "rotations") ? folder / "rotations" : folder;
  for (std::string_view direction : kLoadOrder) {
    const fs::path file = rotations / (std::string(direction) + ".png");
    if (!is_file(file)) continue;
    std::string error;
    if (auto region = load(file, &error)) {
      out.stills[index_of(direction)] = *region;
    } else if (log) {
      log("⚠️ Failed to load still " + std::string(direction) + ": " + error);
    }
  }

  // Walking.
  const fs::path animations = folder / "animations";
  // The choice rests on the folder existing, not on its content: an empty "walk" folder still
  // keeps "walking" from being read.
  const fs::path walk_dir = is_dir(animations / "walk") ? animations / "walk" : animations / "walking";
  if (is_dir(walk_dir)) load_direction_folders(walk_dir, out.walk, load, log);
  for (std::size_t d = 0; d < 8; ++d) {
    // The still becomes a one-frame walk, so a character without walk images keeps facing the
    // right way while moving. A direction with neither stays empty.
    if (out.walk[d].empty() && out.stills[d]) out.walk[d] = {*out.stills[d]};
  }

  // Actions: the first folder name that yields frames wins.
  for (std::string_view key : {kActionPickingUp, kActionThrowObject, kActionDrinking}) {
    for (std::string_view folder_name : action_folder_names(key)) {
      DirectionFrames frames;
      if (load_direction_folders(animations / std::string(folder_name), frames, load, log)) {
        // Stored under the action key, not the folder name: frames found in "picking-up" are
        // looked up as "picking_up".
        out.actions.emplace(std::string(key), std::move(frames));
        break;
      }
    }
  }

  // Death: three drawn directions cover all eight.
  struct Source {
    std::string_view folder;
    std::array<std::string_view, 3> targets;
    // Counts the used entries of `targets`. It keeps the loop off the empty padding name, which
    // index_of() would turn into south.
    std::size_t target_count;
  };
  static constexpr std::array<Source, 3> kDeathSources = {{
      {"south", {"south", "north", ""}, 2},
      {"north-east", {"east", "south-east", "north-east"}, 3},
      {"north-west", {"west", "south-west", "north-west"}, 3},
  }};
  DirectionFrames death;
  bool any_death = false;
  for (const Source& source : kDeathSources) {
    const fs::path dir = animations / std::string(kActionDeath) / std::string(source.folder);
    if (!is_dir(dir)) continue;
    FrameList frames = load_frames(dir, source.folder, load, log);
    if (frames.empty()) continue;
    any_death = true;
    // The list is copied because several directions take it: frames from "north-east" also serve
    // east and south-east. If a source folder gives no frames, its directions stay empty.
    for (std::size_t t = 0; t < source.target_count; ++t) death[index_of(source.targets[t])] = frames;
  }
  if (any_death) out.actions.emplace(std::string(kActionDeath), std::move(death));
  return out;
}

}  // namespace morevanth
