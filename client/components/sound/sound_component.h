// The game's sound as a window component: it opens the audio device at set-up,
// has every sound decoded on a worker thread (neither the first frame nor any
// later one waits for decoding; each frame only takes what is ready), plays
// footsteps from the local player's movement and the ground under it, and
// carries out the sound reactions of the game view and of the HUD. All its
// times come from one clock.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "client/components/component.h"
#include "client/services/sound_manager.h"

namespace morevanth {

class SdlMixerBackend;

class SoundComponent final : public Component {
 public:
  explicit SoundComponent(std::filesystem::path runtime_root);
  ~SoundComponent() override;

  void setup(FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void shutdown() override;

  // Reactions of the game view.
  void set_biome(const std::string& assets_id);
  // A remote player's harvest hit at (x, y): quieter with distance.
  void play_harvest_at(const std::string& resource_type, double x, double y);
  void play_harvest_complete_at(const std::string& resource_type, double x, double y, bool attenuated);
  void update_geiger(int radiation);
  void play_death();
  void play_health_damage();
  double harvest_cooldown_s() const;

  // Shift+M: switches all sound on or off and prints which; answers the new state.
  bool toggle_sound();

  // Null before set-up and after shut-down.
  SoundManager* manager() { return manager_.get(); }

 private:
  double now() const;
  double volume_at(double x, double y) const;
  std::optional<int> terrain_under_player() const;
  // One console line once every sound is decoded.
  void report_decoding();

  std::filesystem::path runtime_root_;
  GameView* view_ = nullptr;
  std::unique_ptr<SdlMixerBackend> backend_;
  std::unique_ptr<SoundManager> manager_;
  double last_terrain_check_s_ = -1.0;
  std::optional<int> cached_terrain_;
  double setup_ms_ = 0.0;
  bool decode_reported_ = false;
};

}  // namespace morevanth
