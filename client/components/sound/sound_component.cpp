/*
 * Passes the player's movement, the ground underfoot and single game events on to the sound
 * manager. The setup method creates the audio backend and then the manager on top of it; shutdown
 * drops them in reverse. Outside that span the event methods do nothing and the queries answer
 * with defaults, so callers need not check. Each frame, update first takes over decoded sounds and
 * then feeds the footsteps.
 */
#include "client/components/sound/sound_component.h"

#include <fmt/core.h>

#include <chrono>
#include <cmath>
#include <random>

#include "client/audio/sdl_mixer_backend.h"
#include "client/view/game_view.h"
#include "shared/console.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

constexpr double kTerrainCheckPeriodS = 0.2;

// Rounds towards negative infinity, where C++ division rounds towards zero. For -1 and 32 the
// quotient is 0 with remainder -1; the signs differ, so the result is -1. Exact divisions stay as
// they are.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

SoundComponent::SoundComponent(std::filesystem::path runtime_root) : runtime_root_(std::move(runtime_root)) {}

SoundComponent::~SoundComponent() {
  shutdown();
}

void SoundComponent::setup(FrameContext& frame) {
  view_ = &frame.view;
  const auto start = std::chrono::steady_clock::now();
  backend_ = std::make_unique<SdlMixerBackend>();
  // The files decode on a worker: the first frame does not wait for them.
  manager_ = std::make_unique<SoundManager>(*backend_, runtime_root_, console_log_sink(),
                                            std::random_device{}(), SoundLoading::kBackground);
  setup_ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Without an audio device there is no decoding to report, so the report counts as already made.
  decode_reported_ = !backend_->available();
}

void SoundComponent::report_decoding() {
  if (decode_reported_ || !manager_->loading_finished()) return;
  decode_reported_ = true;
  console_print(
      fmt::format("🔊 {} sounds decoded in {:.0f} ms on a worker thread ({:.0f} ms CPU, {:.1f} MB); set-up "
                  "waited {:.0f} ms",
                  manager_->loaded_files(), manager_->decode_wall_seconds() * 1000.0,
                  manager_->decode_cpu_seconds() * 1000.0,
                  static_cast<double>(backend_->decoded_bytes()) / (1024.0 * 1024.0), setup_ms_));
}

void SoundComponent::shutdown() {
  // The manager was built on the backend, so it has to go first. Resetting empty pointers does
  // nothing, which lets the destructor run this again after an explicit shutdown.
  manager_.reset();
  backend_.reset();  // halts the channels and frees the samples
  view_ = nullptr;
}

double SoundComponent::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<int> SoundComponent::terrain_under_player() const {
  const GameViewState& s = view_->state();
  // Converting a NaN or infinite position to an integer would be undefined behaviour, so such a
  // position has no terrain.
  if (!std::isfinite(s.player.x) || !std::isfinite(s.player.y)) return std::nullopt;
  const auto tx = static_cast<std::int64_t>(std::floor(s.player.x / TILE_SIZE));
  const auto ty = static_cast<std::int64_t>(std::floor(s.player.y / TILE_SIZE));
  // Tile -1 belongs to chunk -1, and taking away the chunk's first tile leaves local index
  // CHUNK_SIZE - 1. Plain division would put it in chunk 0 with a negative index.
  const ChunkKey key{s.connection.layer(), floor_div(tx, CHUNK_SIZE), floor_div(ty, CHUNK_SIZE)};
  auto it = s.chunks.loaded_chunks.find(key);
  if (it == s.chunks.loaded_chunks.end()) return std::nullopt;
  return it->second.tile(static_cast<int>(tx - key.x * CHUNK_SIZE),
                         static_cast<int>(ty - key.y * CHUNK_SIZE));
}

void SoundComponent::update(FrameContext& /*frame*/) {
  if (!manager_ || view_ == nullptr) return;
  if (!manager_->loading_finished()) {
    manager_->collect_loaded();
    report_decoding();
  }
  const double t = now();
  // The ground is looked up at most every 0.2 s and the cached answer serves the frames between,
  // so a footstep may use terrain up to about that old. An unloaded chunk clears the cache to no
  // terrain.
  if (t - last_terrain_check_s_ >= kTerrainCheckPeriodS) {
    last_terrain_check_s_ = t;
    cached_terrain_ = terrain_under_player();
  }
  const LocalPlayerState& p = view_->state().player;
  const bool moving = !p.is_dead && (p.vx != 0.0 || p.vy != 0.0);
  // Called on standing frames too, with moving false, so the manager also learns when the player
  // stops.
  manager_->play_footstep(t, moving, cached_terrain_);
}

void SoundComponent::set_biome(const std::string& assets_id) {
  if (manager_) manager_->set_biome(assets_id);
}

double SoundComponent::volume_at(double x, double y) const {
  // Without a view there is no listener position, so the sound keeps full volume.
  if (view_ == nullptr) return 1.0;
  const LocalPlayerState& p = view_->state().player;
  return distance_volume(std::hypot(x - p.x, y - p.y));
}

void SoundComponent::play_harvest_at(const std::string& resource_type, double x, double y) {
  if (manager_) manager_->play_harvest(now(), resource_type, std::nullopt, volume_at(x, y));
}

void SoundComponent::play_harvest_complete_at(const std::string& resource_type, double x, double y,
                                              bool attenuated) {
  if (manager_) {
    // An event that is not attenuated plays at full volume however far away (x, y) is.
    manager_->play_harvest_complete(now(), resource_type, std::nullopt, attenuated ? volume_at(x, y) : 1.0);
  }
}

void SoundComponent::update_geiger(int radiation) {
  if (manager_) manager_->update_geiger_counter(radiation);
}

void SoundComponent::play_death() {
  if (manager_) manager_->play_death();
}

void SoundComponent::play_health_damage() {
  if (manager_) manager_->play_health_damage(now());
}

double SoundComponent::harvest_cooldown_s() const {
  return manager_ ? manager_->harvest_cooldown() : SoundSettings{}.harvest_cooldown;
}

bool SoundComponent::toggle_sound() {
  // False here means that no manager exists; nothing is switched or printed.
  if (!manager_) return false;
  const bool on = manager_->toggle_enabled();
  console_print(std::string("[yellow]Sound: ") + (on ? "🔊 ON" : "🔇 OFF") + "[/yellow]");
  return on;
}

}  // namespace morevanth
