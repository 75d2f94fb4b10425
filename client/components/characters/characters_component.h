// The characters of the world: the local player's astronaut and the other
// players' (walking, facing, acting, dying), their name labels, and the
// weather that falls on them (snow on the frozen surface, the fog switch of
// the toxic one). Characters go to the depth-sorted pass; labels are one
// batch in the world text pass; snow is one batch in the snow pass.
//
// Remote players get a sprite once they come near the view and keep it while
// out of view (neither animated nor drawn); it goes when they leave the
// snapshot, on player_left and on a layer change.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/components/assets/asset_manager.h"
#include "client/components/characters/directional_sprite.h"
#include "client/components/characters/sprite_manager.h"
#include "client/components/component.h"
#include "client/gfx/sprite_batch.h"
#include "client/gfx/text_label.h"
#include "client/services/log_sink.h"
#include "client/view/snow.h"

namespace morevanth {

class CharactersComponent final : public Component {
 public:
  static constexpr float kLabelRise = 32.0F + 10.0F;
  static constexpr int kLabelFontSize = 10;
  static constexpr double kLabelExtraMargin = 1000.0;

  explicit CharactersComponent(AssetManager& assets, LogSink log = console_log_sink());

  void setup(FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void collect_sorted(FrameContext& frame, std::vector<YSortEntry>& out) override;
  void draw(DrawPass pass, FrameContext& frame) override;
  void resized(int width, int height) override;

  // What the game view asks for (forwarded by the window's view effects).
  bool has_character(std::string_view name) const;
  void play_remote_action(std::int64_t player_id, std::string_view action, bool restart);
  void play_local_action(std::string_view action, bool hold_last_frame);
  void stop_local_action();
  void remove_remote_visuals(std::int64_t entity_id);
  void create_snow_emitter();
  void remove_snow_emitter();
  void enable_fog();

  // For the interaction (facing a harvest target or a hole) and for tests.
  DirectionalSprite8Way* local_sprite() { return local_ ? &*local_ : nullptr; }
  const DirectionalSprite8Way* remote_sprite(std::int64_t id) const;
  bool remote_visible(std::int64_t id) const;
  // Remote players with a sprite, and those of them in view (the benchmark's counts).
  std::size_t remote_sprite_count() const { return remotes_.size(); }
  std::size_t visible_remote_count() const;
  const SnowState& snow() const { return snow_; }
  SpriteManager* sprite_manager() { return sprites_.get(); }

 private:
  struct NameLabel {
    gfx::TextLabel main;
    gfx::TextLabel shadow;
    bool ready = false;
  };
  struct RemoteVisual {
    DirectionalSprite8Way sprite;
    bool showing_death = false;
    bool visible = false;
    NameLabel label;
  };

  void update_local(FrameContext& frame);
  void update_remotes(FrameContext& frame);
  void draw_labels(FrameContext& frame);
  void draw_snow(FrameContext& frame);
  bool prepare_label(NameLabel& label, gfx::FontAtlas& font, const std::string& text);
  static void place_label(NameLabel& label, gfx::SpriteBatch& batch, double x, double y);
  YSortEntry sprite_entry(const DirectionalSprite8Way& sprite, SortTier tier, std::uint64_t id, double x,
                          double y) const;

  AssetManager& assets_;
  LogSink log_;
  std::unique_ptr<SpriteManager> sprites_;
  bool astronaut_ = false;

  std::optional<DirectionalSprite8Way> local_;
  bool local_showing_death_ = false;
  NameLabel local_label_;
  gfx::TextureRegion white_;  // the plain square of a player without a character

  std::map<std::int64_t, RemoteVisual> remotes_;  // ordered: the depth pass hashes them in this order
  gfx::SpriteBatch labels_;

  SnowState snow_;
  gfx::TextureRegion snowflake_;
  gfx::SpriteBatch snow_batch_;

  int window_width_ = 1280;
  int window_height_ = 720;
};

}  // namespace morevanth
