/*
 * Finds the sound files below the assets folder, has a SoundLoader decode them, and plays the
 * results through the backend. The constructor plans jobs and groups; a result's job number
 * indexes jobs_, which leads to its group and so to the map or slot its id is filed in.
 * collect_loaded() does that filing on the caller's thread, so with background loading it has to
 * be called repeatedly before sounds are heard. The play methods only read what was filed, and
 * stay silent when a sound is absent. The ambient and Geiger loops each hold one backend channel,
 * tracked by a playing flag.
 */
#include "client/services/sound_manager.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <system_error>

namespace morevanth {
namespace {

namespace fs = std::filesystem;

// Only these types have a chop sound of their own; play_harvest() falls back to the rock sound for
// others, so "iron_ore" sounds like "rock".
constexpr std::array<std::pair<const char*, const char*>, 3> kChopFiles = {
    {{"tree", "harvest_tree.ogg"}, {"rock", "harvest_rock.ogg"}, {"scrap_pile", "harvest_scrap.ogg"}}};
// Each name completes "harvest_complete_{}.ogg". Break sounds have no fallback, so a type absent
// here breaks silently.
constexpr std::array<const char*, 8> kBreakTypes = {"tree",       "rock",          "scrap_pile",  "iron_ore",
                                                    "copper_ore", "toxic_crystal", "ice_crystal", "coal_ore"};

bool is_sound_file(const fs::path& path) {
  std::string ext = path.extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char from a non-ASCII name can hold.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".wav" || ext == ".ogg" || ext == ".mp3";
}

bool is_dir(const fs::path& p) {
  // With an error code, a path that is missing or unreadable counts as no directory instead of
  // throwing.
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Sub-directories of `dir` in name order.
std::vector<fs::path> subdirectories(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  // A missing `dir` sets ec at once and gives an empty list; an error on the way ends the walk
  // with the entries found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_dir(it->path())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// NaN needs the separate test, since std::clamp would pass it through; infinities become 0 as
// well.
double clamp01(double v) {
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

}  // namespace

double distance_volume(double distance, double max_distance) {
  // The negated comparison also catches a NaN max_distance.
  if (!(max_distance > 0.0) || !std::isfinite(distance)) return 1.0;
  const double v = 1.0 - std::abs(distance) / max_distance;
  // This test has to come before squaring: at 1300 of 650 px v is -1, whose square would be full
  // volume. At 325 px v is 0.5 and the loudness 0.25.
  if (v <= 0.0) return 0.0;
  return std::min(v * v, 1.0);
}

// The views returned point at string literals, so they outlive biome_id.
// "frozen_world_underground" with code 2 loses its suffix and gives "ice".
std::string_view footstep_terrain_name(std::string_view biome_id, int terrain_code) {
  constexpr std::string_view kUnderground = "_underground";
  if (biome_id.ends_with(kUnderground)) biome_id.remove_suffix(kUnderground.size());
  if (biome_id == "frozen_world") {
    if (terrain_code == 1) return "tundra";
    if (terrain_code == 2) return "ice";
  } else if (biome_id == "toxic_wasteland") {
    if (terrain_code == 1) return "wasteland";
    if (terrain_code == 2) return "desertsand";
  }
  return {};
}

// A call with a target is held back only by that target's last sound, but it also moves
// last_overall, which holds back calls without one. With a gap of 0.7, target 5 at 10.0 and target
// 6 at 10.1 both pass; a call without a target at 10.5 is refused, as only 0.4 s have gone by. A
// refused call records nothing, so asking on every frame does not extend the wait.
bool SoundManager::Throttle::allow(double t, std::optional<std::int64_t> target, double gap) {
  if (target) {
    auto it = last_by_target.find(*target);
    if (it != last_by_target.end() && t - it->second < gap) return false;
    last_by_target[*target] = t;
    last_overall = t;
    return true;
  }
  if (t - last_overall < gap) return false;
  last_overall = t;
  return true;
}

SoundManager::SoundManager(SoundBackend& backend, const fs::path& runtime_root, LogSink log,
                           std::uint32_t seed, SoundLoading loading)
    : backend_(backend), log_(std::move(log)), rng_(seed) {
  // Without a device loader_ stays null, which loading_finished() reads as done, and the sound
  // maps stay empty.
  if (!backend_.available()) return;
  jobs_ = plan_all(runtime_root / "assets");
  pending_jobs_ = jobs_.size();
  std::vector<std::string> paths;
  paths.reserve(jobs_.size());
  // Paths go in the order of jobs_, because the loader names a result by its index. jobs_ must not
  // be reordered afterwards.
  for (const Job& job : jobs_) paths.push_back(job.path.string());
  loader_ = std::make_unique<SoundLoader>(backend_, std::move(paths), loading);
  if (loading == SoundLoading::kNow) collect_loaded();
}

SoundManager::~SoundManager() {
  loader_.reset();  // joins the worker before the backend may go
}

void SoundManager::add_group(std::vector<Job>& jobs, Slot slot, std::string key, std::string terrain,
                             const std::vector<fs::path>& files) {
  // An empty group would never complete, since completion is noticed only when a result arrives.
  if (files.empty()) return;
  groups_.push_back(Group{slot, std::move(key), std::move(terrain), files.size(), 0});
  // Jobs keep an index rather than a pointer, as groups_ may reallocate while later groups are
  // added.
  for (const fs::path& f : files) jobs.push_back(Job{groups_.size() - 1, f});
}

std::vector<SoundManager::Job> SoundManager::plan_all(const fs::path& assets) {
  // Sound files of a folder and its sub-folders in name order: the order of a
  // footstep cycle must not depend on the file system.
  const auto folder = [](const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      std::error_code file_ec;
      if (it->is_regular_file(file_ec) && is_sound_file(it->path())) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
  };
  // An optional effect: the first place that holds it, or nothing (and no line).
  const auto effect = [&assets](const std::string& file) {
    for (const fs::path& dir :
         {assets / "sounds" / "effects", assets / "biomes" / "toxic_wasteland" / "sounds" / "effects"}) {
      std::error_code ec;
      if (fs::is_regular_file(dir / file, ec)) return std::vector<fs::path>{dir / file};
    }
    return std::vector<fs::path>{};
  };

  // Short sounds first, the long ambient loops (three quarters of the decoding) last.
  std::vector<Job> jobs;
  for (const auto& [type, file] : kChopFiles) add_group(jobs, Slot::kChop, type, {}, effect(file));
  for (const char* type : kBreakTypes) {
    add_group(jobs, Slot::kBreak, type, {}, effect(fmt::format("harvest_complete_{}.ogg", type)));
  }
  add_group(jobs, Slot::kDeath, {}, {}, effect("death.ogg"));
  add_group(jobs, Slot::kDamage, {}, {}, effect("health_damage.ogg"));
  // The biomes are walked twice, footsteps first and ambient later, so no long loop sits between
  // two biomes' footsteps.
  const std::vector<fs::path> biome_dirs = subdirectories(assets / "biomes");
  for (const fs::path& biome_dir : biome_dirs) {
    for (const fs::path& terrain_dir : subdirectories(biome_dir / "sounds" / "footsteps")) {
      // The folder names become the lookup key. The terrain folder has to bear a name that
      // footstep_terrain_name() returns, such as "tundra" or "ice", or its sounds are never
      // chosen.
      add_group(jobs, Slot::kFootstep, biome_dir.filename().string(), terrain_dir.filename().string(),
                folder(terrain_dir));
    }
  }
  {
    std::error_code ec;
    const fs::path geiger =
        assets / "biomes" / "toxic_wasteland" / "sounds" / "effects" / "geiger_counter.mp3";
    if (fs::is_regular_file(geiger, ec)) add_group(jobs, Slot::kGeiger, {}, {}, {geiger});
  }
  for (const fs::path& biome_dir : biome_dirs) {
    add_group(jobs, Slot::kAmbient, biome_dir.filename().string(), {},
              folder(biome_dir / "sounds" / "ambient"));
  }
  return jobs;
}

void SoundManager::collect_loaded() {
  // loader_done_ is tested too so that a plan with no files still passes through once and gets
  // marked as done.
  if (!loader_ || (pending_jobs_ == 0 && loader_done_)) return;
  for (const SoundLoader::Result& r : loader_->take_results()) apply(r);
  if (pending_jobs_ == 0 && !loader_done_) {
    loader_done_ = true;
    decode_wall_s_ = loader_->wall_seconds();
    decode_cpu_s_ = loader_->cpu_seconds();
  }
}

void SoundManager::wait_until_loaded() {
  if (!loader_) return;
  loader_->wait();
  collect_loaded();
}

void SoundManager::apply(const SoundLoader::Result& result) {
  const Job& job = jobs_.at(result.job);
  Group& group = groups_.at(job.group);
  // Refused files are counted down as well; otherwise one bad file would keep its group, and
  // loading as a whole, from finishing.
  --pending_jobs_;
  --group.remaining;
  if (!result.id) {
    if (log_) log_(fmt::format("[yellow]⚠ Failed to load {}: {}[/yellow]", job.path.string(), result.error));
  } else {
    ++loaded_files_;
    ++group.loaded;
    const SoundId id = *result.id;
    switch (group.slot) {
      case Slot::kFootstep:
        // Only ambient jobs are ever moved ahead, so footsteps arrive in list order and the cycle
        // keeps the sorted order of the files.
        footsteps_[{group.biome_or_type, group.terrain}].sounds.push_back(id);
        break;
      case Slot::kAmbient:
        ambient_[group.biome_or_type].push_back(id);
        break;
      case Slot::kGeiger:
        geiger_ = id;
        break;
      case Slot::kChop:
        harvest_sounds_[group.biome_or_type] = id;
        break;
      case Slot::kBreak:
        break_sounds_[group.biome_or_type] = id;
        break;
      case Slot::kDeath:
        death_ = id;
        break;
      case Slot::kDamage:
        damage_ = id;
        break;
    }
  }
  // This comes after the id has been filed, because group_complete() may start an ambient loop
  // that picks from the list just extended.
  if (group.remaining == 0) group_complete(group);
}

void SoundManager::group_complete(const Group& group) {
  // When each file of the group was refused, apply() has already logged the failures and there is
  // nothing to announce.
  if (group.loaded == 0) return;
  std::string line;
  switch (group.slot) {
    case Slot::kFootstep:
      line = fmt::format("✓ Loaded {} {} footstep sounds for {}", group.loaded, group.terrain,
                         group.biome_or_type);
      break;
    case Slot::kAmbient:
      line = fmt::format("✓ Loaded {} ambient sounds for {}", group.loaded, group.biome_or_type);
      // Asked for while its tracks were still decoding: it starts now.
      if (group.biome_or_type == biome_) play_ambient_loop();
      break;
    case Slot::kGeiger:
      line = "✓ Loaded Geiger counter sound";
      break;
    case Slot::kDeath:
      line = "✓ Loaded death sound";
      break;
    case Slot::kDamage:
      line = "✓ Loaded health damage sound";
      break;
    case Slot::kChop:
    case Slot::kBreak:
      return;  // no line of their own
  }
  if (log_) log_("[green]" + line + "[/green]");
}

std::size_t SoundManager::footstep_count(const std::string& biome, const std::string& terrain) const {
  auto it = footsteps_.find({biome, terrain});
  return it == footsteps_.end() ? 0 : it->second.sounds.size();
}

std::size_t SoundManager::ambient_count(const std::string& biome) const {
  auto it = ambient_.find(biome);
  return it == ambient_.end() ? 0 : it->second.size();
}

void SoundManager::set_biome(const std::string& biome_id) {
  // Repeating the current biome must not restart its loop, so this can be called every frame.
  if (biome_id == biome_) return;
  // Set before play_ambient_loop(), which looks the tracks up by biome_.
  biome_ = biome_id;
  stop_ambient();
  play_ambient_loop();
  if (!ambient_playing_ && loader_ && pending_jobs_ > 0) {
    // Its loop is still waiting to be decoded: it goes next.
    for (std::size_t i = jobs_.size(); i-- > 0;) {
      const Group& g = groups_[jobs_[i].group];
      if (g.slot == Slot::kAmbient && g.biome_or_type == biome_id) loader_->prioritise(i);
    }
  }
}

void SoundManager::play_footstep(double t, bool moving, std::optional<int> terrain_code) {
  if (!settings_.enabled || !moving || !terrain_code || *terrain_code == 0) return;
  if (t - last_footstep_ < settings_.footstep_cooldown) return;
  const std::string_view name = footstep_terrain_name(biome_, *terrain_code);
  if (name.empty()) return;
  // The key uses biome_ in full: only the terrain name ignores "_underground", so an underground
  // biome needs a footstep folder under its own name.
  auto it = footsteps_.find({biome_, std::string(name)});
  if (it == footsteps_.end() || it->second.sounds.empty()) return;
  FootstepList& list = it->second;
  // The remainder keeps the index within the list, which may still be growing while files decode.
  // With five sounds, next runs from 0 to 4 and back to 0.
  const SoundId sound = list.sounds[list.next % list.sounds.size()];
  list.next = (list.next + 1) % list.sounds.size();
  backend_.play_once(sound, volume(settings_.volume_master * settings_.volume_footsteps));
  // Set only when a step was sent to the backend, so silent ground does not delay the first step
  // on the next terrain.
  last_footstep_ = t;
}

bool SoundManager::play_harvest(double t, std::string_view resource_type,
                                std::optional<std::int64_t> target_id, double volume_scale) {
  if (!settings_.enabled) return false;
  std::optional<SoundId> sound;
  if (auto it = harvest_sounds_.find(resource_type); it != harvest_sounds_.end()) {
    sound = it->second;
  } else if (auto fallback = harvest_sounds_.find(resource_type == "tree" ? "tree" : "rock");
             fallback != harvest_sounds_.end()) {
    sound = fallback->second;
  }
  if (!sound) return false;
  // Asked only once a sound is known, so a missing file does not use up the cooldown. A hit scaled
  // to zero volume does count against it.
  if (!chop_.allow(t, target_id, settings_.harvest_cooldown)) return false;
  // With the default settings and a scale of 0.25 this is 0.5 * 0.4 * 0.25 = 0.05.
  const double v = settings_.volume_master * settings_.volume_footsteps * clamp01(volume_scale);
  if (v <= 0.0) return false;
  return backend_.play_once(*sound, volume(v));
}

bool SoundManager::play_harvest_complete(double t, std::string_view resource_type,
                                         std::optional<std::int64_t> target_id, double volume_scale) {
  if (!settings_.enabled) return false;
  auto it = break_sounds_.find(resource_type);
  if (it == break_sounds_.end()) return false;
  // break_ is separate from chop_, so the last chop on a target does not hold back the sound of it
  // breaking.
  if (!break_.allow(t, target_id, settings_.harvest_complete_cooldown)) return false;
  const double v = settings_.volume_master * settings_.volume_footsteps * clamp01(volume_scale);
  if (v <= 0.0) return false;
  return backend_.play_once(it->second, volume(v));
}

void SoundManager::play_ambient_loop() {
  if (!settings_.enabled || ambient_playing_) return;
  auto it = ambient_.find(biome_);
  if (it == ambient_.end() || it->second.empty()) return;
  // Both bounds are inclusive, and size() - 1 would wrap around on an empty list, hence the check
  // above. While a biome is partly decoded, the choice is among the tracks already filed.
  std::uniform_int_distribution<std::size_t> pick(0, it->second.size() - 1);
  backend_.play_loop(kAmbientChannel, it->second[pick(rng_)],
                     volume(settings_.volume_master * settings_.volume_ambient));
  ambient_playing_ = true;
}

void SoundManager::stop_ambient() {
  if (ambient_playing_) backend_.stop_loop(kAmbientChannel);
  ambient_playing_ = false;
}

void SoundManager::update_geiger_counter(double radiation) {
  if (!settings_.enabled || !geiger_) return;
  // A NaN would fail the comparisons below and reach the backend as a volume.
  if (!std::isfinite(radiation)) return;
  radiation = std::min(radiation, 100.0);
  if (radiation < settings_.radiation_threshold) {
    if (geiger_playing_) stop_geiger_counter();
    return;
  }
  // Loudness rises linearly from 0 at the threshold to master * geiger at 100. With the defaults,
  // radiation 70 gives 0.5 * 0.6 * 30 / 60 = 0.15.
  const double v = settings_.volume_master * settings_.volume_geiger *
                   (radiation - settings_.radiation_threshold) / (100.0 - settings_.radiation_threshold);
  // A new volume means restarting the loop, so small changes are skipped. The comparison is with
  // the volume last sent, so a slow drift still adds up: from 0.15 at radiation 70, 75 (0.175)
  // changes nothing and 77 (0.185) restarts it.
  if (geiger_playing_ && std::abs(v - geiger_last_volume_) <= 0.03) return;
  if (geiger_playing_) backend_.stop_loop(kGeigerChannel);
  backend_.play_loop(kGeigerChannel, *geiger_, volume(v));
  geiger_playing_ = true;
  geiger_last_volume_ = v;
}

void SoundManager::stop_geiger_counter() {
  if (geiger_playing_) backend_.stop_loop(kGeigerChannel);
  geiger_playing_ = false;
  geiger_last_volume_ = 0.0;
}

void SoundManager::set_master_volume(double v) {
  settings_.volume_master = clamp01(v);
  // The volume is handed over only when a loop starts, so the loop is restarted, which draws a
  // track anew. The Geiger loop takes the new level through update_geiger_counter().
  if (ambient_playing_) {
    stop_ambient();
    play_ambient_loop();
  }
}

bool SoundManager::toggle_enabled() {
  settings_.enabled = !settings_.enabled;
  // The flag is flipped first because play_ambient_loop() refuses while sound is off. The Geiger
  // loop comes back with the next update_geiger_counter() call.
  if (settings_.enabled) {
    play_ambient_loop();
  } else {
    stop_ambient();
    // A counter left ticking after "sound off" would read as a fault.
    stop_geiger_counter();
  }
  return settings_.enabled;
}

// Not throttled, unlike the damage sound: the caller asks once per death.
void SoundManager::play_death() {
  if (!settings_.enabled || !death_) return;
  backend_.play_once(*death_, volume(settings_.volume_master * settings_.volume_ui));
}

void SoundManager::play_health_damage(double t) {
  if (!settings_.enabled || !damage_) return;
  if (t - last_damage_ < settings_.damage_gap) return;
  last_damage_ = t;
  backend_.play_once(*damage_, volume(settings_.volume_master * settings_.volume_ui * 0.6));
}

}  // namespace morevanth
