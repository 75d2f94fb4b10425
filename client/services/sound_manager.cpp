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

constexpr std::array<std::pair<const char*, const char*>, 3> kChopFiles = {
    {{"tree", "harvest_tree.ogg"}, {"rock", "harvest_rock.ogg"}, {"scrap_pile", "harvest_scrap.ogg"}}};
constexpr std::array<const char*, 8> kBreakTypes = {"tree",       "rock",          "scrap_pile",  "iron_ore",
                                                    "copper_ore", "toxic_crystal", "ice_crystal", "coal_ore"};

bool is_sound_file(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".wav" || ext == ".ogg" || ext == ".mp3";
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Sub-directories of `dir` in name order.
std::vector<fs::path> subdirectories(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_dir(it->path())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

double clamp01(double v) {
  return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

}  // namespace

double distance_volume(double distance, double max_distance) {
  if (!(max_distance > 0.0) || !std::isfinite(distance)) return 1.0;
  const double v = 1.0 - std::abs(distance) / max_distance;
  if (v <= 0.0) return 0.0;
  return std::min(v * v, 1.0);
}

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
                           std::uint32_t seed)
    : backend_(backend), log_(std::move(log)), rng_(seed) {
  if (backend_.available()) load_all(runtime_root / "assets");
}

std::optional<SoundBackend::SoundId> SoundManager::load_file(const fs::path& path) {
  std::string error;
  const auto id = backend_.load(path.string(), &error);
  if (!id) {
    if (log_) log_(fmt::format("[yellow]⚠ Failed to load {}: {}[/yellow]", path.string(), error));
    return std::nullopt;
  }
  ++loaded_files_;
  return id;
}

std::vector<SoundBackend::SoundId> SoundManager::load_folder(const fs::path& dir) {
  // Sorted paths: the order of a footstep cycle must not depend on the file system.
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code file_ec;
    if (it->is_regular_file(file_ec) && is_sound_file(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::vector<SoundId> out;
  for (const fs::path& f : files) {
    if (const auto id = load_file(f)) out.push_back(*id);
  }
  return out;
}

std::optional<SoundBackend::SoundId> SoundManager::load_effect(const fs::path& assets,
                                                               const std::string& file) {
  for (const fs::path& dir :
       {assets / "sounds" / "effects", assets / "biomes" / "toxic_wasteland" / "sounds" / "effects"}) {
    std::error_code ec;
    const fs::path path = dir / file;
    if (fs::is_regular_file(path, ec)) return load_file(path);
  }
  return std::nullopt;  // optional by design: no line
}

void SoundManager::load_all(const fs::path& assets) {
  const auto print = [this](std::string line) {
    if (log_) log_(line);
  };
  for (const fs::path& biome_dir : subdirectories(assets / "biomes")) {
    const fs::path sounds = biome_dir / "sounds";
    if (!is_dir(sounds)) continue;
    const std::string biome = biome_dir.filename().string();
    for (const fs::path& terrain_dir : subdirectories(sounds / "footsteps")) {
      std::vector<SoundId> list = load_folder(terrain_dir);
      if (list.empty()) continue;
      const std::string terrain = terrain_dir.filename().string();
      print(fmt::format("[green]✓ Loaded {} {} footstep sounds for {}[/green]", list.size(), terrain, biome));
      footsteps_[{biome, terrain}].sounds = std::move(list);
    }
    std::vector<SoundId> ambient = load_folder(sounds / "ambient");
    if (!ambient.empty()) {
      print(fmt::format("[green]✓ Loaded {} ambient sounds for {}[/green]", ambient.size(), biome));
      ambient_[biome] = std::move(ambient);
    }
  }
  {
    std::error_code ec;
    const fs::path geiger =
        assets / "biomes" / "toxic_wasteland" / "sounds" / "effects" / "geiger_counter.mp3";
    if (fs::is_regular_file(geiger, ec)) {
      geiger_ = load_file(geiger);
      if (geiger_) print("[green]✓ Loaded Geiger counter sound[/green]");
    }
  }
  for (const auto& [type, file] : kChopFiles) {
    if (const auto id = load_effect(assets, file)) harvest_sounds_[type] = *id;
  }
  for (const char* type : kBreakTypes) {
    if (const auto id = load_effect(assets, fmt::format("harvest_complete_{}.ogg", type))) {
      break_sounds_[type] = *id;
    }
  }
  death_ = load_effect(assets, "death.ogg");
  if (death_) print("[green]✓ Loaded death sound[/green]");
  damage_ = load_effect(assets, "health_damage.ogg");
  if (damage_) print("[green]✓ Loaded health damage sound[/green]");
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
  if (biome_id == biome_) return;
  biome_ = biome_id;
  stop_ambient();
  play_ambient_loop();
}

void SoundManager::play_footstep(double t, bool moving, std::optional<int> terrain_code) {
  if (!settings_.enabled || !moving || !terrain_code || *terrain_code == 0) return;
  if (t - last_footstep_ < settings_.footstep_cooldown) return;
  const std::string_view name = footstep_terrain_name(biome_, *terrain_code);
  if (name.empty()) return;
  auto it = footsteps_.find({biome_, std::string(name)});
  if (it == footsteps_.end() || it->second.sounds.empty()) return;
  FootstepList& list = it->second;
  const SoundId sound = list.sounds[list.next % list.sounds.size()];
  list.next = (list.next + 1) % list.sounds.size();
  backend_.play_once(sound, volume(settings_.volume_master * settings_.volume_footsteps));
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
  if (!chop_.allow(t, target_id, settings_.harvest_cooldown)) return false;
  const double v = settings_.volume_master * settings_.volume_footsteps * clamp01(volume_scale);
  if (v <= 0.0) return false;
  return backend_.play_once(*sound, volume(v));
}

bool SoundManager::play_harvest_complete(double t, std::string_view resource_type,
                                         std::optional<std::int64_t> target_id, double volume_scale) {
  if (!settings_.enabled) return false;
  auto it = break_sounds_.find(resource_type);
  if (it == break_sounds_.end()) return false;
  if (!break_.allow(t, target_id, settings_.harvest_complete_cooldown)) return false;
  const double v = settings_.volume_master * settings_.volume_footsteps * clamp01(volume_scale);
  if (v <= 0.0) return false;
  return backend_.play_once(it->second, volume(v));
}

void SoundManager::play_ambient_loop() {
  if (!settings_.enabled || ambient_playing_) return;
  auto it = ambient_.find(biome_);
  if (it == ambient_.end() || it->second.empty()) return;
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
  if (!std::isfinite(radiation)) return;
  radiation = std::min(radiation, 100.0);
  if (radiation < settings_.radiation_threshold) {
    if (geiger_playing_) stop_geiger_counter();
    return;
  }
  const double v = settings_.volume_master * settings_.volume_geiger *
                   (radiation - settings_.radiation_threshold) / (100.0 - settings_.radiation_threshold);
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
  if (ambient_playing_) {
    stop_ambient();
    play_ambient_loop();
  }
}

bool SoundManager::toggle_enabled() {
  settings_.enabled = !settings_.enabled;
  if (settings_.enabled) {
    play_ambient_loop();
  } else {
    stop_ambient();
    // A counter left ticking after "sound off" would read as a fault.
    stop_geiger_counter();
  }
  return settings_.enabled;
}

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
