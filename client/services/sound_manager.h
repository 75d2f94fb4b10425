// Every sound of the game: footsteps by biome and terrain, one ambient loop per
// biome, the Geiger counter whose loudness follows radiation, chop and break
// sounds of harvesting, and the death and damage sounds. The files are found at
// construction and decoded once, either before the constructor returns or on a
// worker thread (the window then draws while they decode: short effects and
// footsteps first, the long ambient loops after them, the current biome's loop
// moved ahead). A sound not decoded yet is silent; an ambient loop asked for
// before its track is ready starts when it arrives. The manager throttles
// repeats itself, so callers may ask on every frame. Times are seconds on one
// clock the caller supplies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/audio/sound_backend.h"
#include "client/services/log_sink.h"
#include "client/services/sound_loader.h"

namespace morevanth {

struct SoundSettings {
  bool enabled = true;
  double volume_master = 0.5;
  double volume_footsteps = 0.4;  // also chop and break sounds
  double volume_ambient = 0.3;
  double volume_ui = 0.5;  // death and damage
  double volume_geiger = 0.6;
  double radiation_threshold = 40.0;
  double footstep_cooldown = 0.35;
  double harvest_cooldown = 0.7;
  double harvest_complete_cooldown = 0.3;
  double damage_gap = 1.0;
};

class SoundManager {
 public:
  static constexpr int kAmbientChannel = 0;
  static constexpr int kGeigerChannel = 1;

  // Finds every sound below `runtime_root`/assets and decodes them as `loading`
  // says (nothing when the backend has no device). `seed` chooses the ambient tracks.
  SoundManager(SoundBackend& backend, const std::filesystem::path& runtime_root,
               LogSink log = console_log_sink(), std::uint32_t seed = std::random_device{}(),
               SoundLoading loading = SoundLoading::kNow);
  // Waits for the file being decoded, drops the rest.
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // Takes the sounds decoded since the last call into their lists and prints
  // the lines of the lists now complete. Cheap when nothing is new: call it
  // every frame while loading_finished() is false.
  void collect_loaded();
  // Every file has been decoded (or refused) and collected.
  bool loading_finished() const { return loader_ == nullptr || (loader_done_ && pending_jobs_ == 0); }
  // Blocks until the worker is done, then collects.
  void wait_until_loaded();
  // Wall-clock and CPU seconds the decoding took; 0 before loading_finished().
  double decode_wall_seconds() const { return decode_wall_s_; }
  double decode_cpu_seconds() const { return decode_cpu_s_; }

  void set_biome(const std::string& biome_id);
  // Terrain code of the tile under the player, absent when unknown.
  void play_footstep(double t, bool moving, std::optional<int> terrain_code);
  bool play_harvest(double t, std::string_view resource_type, std::optional<std::int64_t> target_id,
                    double volume_scale = 1.0);
  bool play_harvest_complete(double t, std::string_view resource_type, std::optional<std::int64_t> target_id,
                             double volume_scale = 1.0);
  void play_ambient_loop();
  void stop_ambient();
  void update_geiger_counter(double radiation);
  void stop_geiger_counter();
  void set_master_volume(double volume);
  // Flips sound on or off; answers the new state.
  bool toggle_enabled();
  void play_death();
  void play_health_damage(double t);

  const SoundSettings& settings() const { return settings_; }
  double harvest_cooldown() const { return settings_.harvest_cooldown; }
  bool enabled() const { return settings_.enabled; }
  const std::string& biome() const { return biome_; }
  bool ambient_playing() const { return ambient_playing_; }
  bool geiger_playing() const { return geiger_playing_; }
  double geiger_volume() const { return geiger_last_volume_; }

  // What was loaded, for checks: footstep lists by (biome, terrain name), ambient by biome.
  std::size_t footstep_count(const std::string& biome, const std::string& terrain) const;
  std::size_t ambient_count(const std::string& biome) const;
  std::size_t loaded_files() const { return loaded_files_; }
  bool has_harvest_sound(const std::string& type) const { return harvest_sounds_.contains(type); }
  bool has_break_sound(const std::string& type) const { return break_sounds_.contains(type); }
  bool has_geiger() const { return geiger_.has_value(); }
  bool has_death() const { return death_.has_value(); }
  bool has_damage() const { return damage_.has_value(); }

 private:
  using SoundId = SoundBackend::SoundId;
  struct FootstepList {
    std::vector<SoundId> sounds;
    std::size_t next = 0;
  };
  struct Throttle {
    double last_overall = -1e300;
    std::unordered_map<std::int64_t, double> last_by_target;
    // True (and recorded) when a sound may play now.
    bool allow(double t, std::optional<std::int64_t> target, double gap);
  };

  // What a decoded file is for.
  enum class Slot { kFootstep, kAmbient, kGeiger, kChop, kBreak, kDeath, kDamage };
  // Files that are reported together ("Loaded 5 ice footstep sounds for ...").
  struct Group {
    Slot slot;
    std::string biome_or_type;
    std::string terrain;
    std::size_t remaining = 0;
    std::size_t loaded = 0;
  };
  struct Job {
    std::size_t group = 0;
    std::filesystem::path path;
  };

  std::vector<Job> plan_all(const std::filesystem::path& assets);
  void add_group(std::vector<Job>& jobs, Slot slot, std::string key, std::string terrain,
                 const std::vector<std::filesystem::path>& files);
  void apply(const SoundLoader::Result& result);
  void group_complete(const Group& group);
  float volume(double v) const { return static_cast<float>(v); }

  SoundBackend& backend_;
  LogSink log_;
  SoundSettings settings_;
  std::mt19937 rng_;
  std::size_t loaded_files_ = 0;

  std::vector<Job> jobs_;
  std::vector<Group> groups_;
  std::size_t pending_jobs_ = 0;
  bool loader_done_ = false;
  double decode_wall_s_ = 0.0;
  double decode_cpu_s_ = 0.0;

  std::map<std::pair<std::string, std::string>, FootstepList> footsteps_;
  std::map<std::string, std::vector<SoundId>> ambient_;
  std::map<std::string, SoundId, std::less<>> harvest_sounds_;
  std::map<std::string, SoundId, std::less<>> break_sounds_;
  std::optional<SoundId> geiger_;
  std::optional<SoundId> death_;
  std::optional<SoundId> damage_;

  std::string biome_;
  bool ambient_playing_ = false;
  bool geiger_playing_ = false;
  double geiger_last_volume_ = 0.0;
  double last_footstep_ = -1e300;
  Throttle chop_;
  Throttle break_;
  double last_damage_ = -1e300;

  // Last: destroyed first, so the worker has stopped before anything it reports to goes.
  std::unique_ptr<SoundLoader> loader_;
};

// Loudness 0..1 of a sound `distance` px from the listener: (1 - d/max)^2,
// silent from `max_distance` on; full when max_distance is not positive.
double distance_volume(double distance, double max_distance = 650.0);

// The footstep terrain name of a biome (or its "_underground" variant) and a
// terrain code; empty when that ground makes no footsteps.
std::string_view footstep_terrain_name(std::string_view biome_id, int terrain_code);

}  // namespace morevanth
