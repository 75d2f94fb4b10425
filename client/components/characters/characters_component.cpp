/*
 * Keeps an animated sprite for the local player and for other players that have come into view,
 * and turns them, their name labels and the snow into drawing work each frame. setup has to run
 * first, since it creates the sprite manager, the local sprite and the fallback square. update
 * then feeds velocity, facing and death from the view state into the sprites and advances the
 * snow; collect_sorted and draw read the result. The death flags kept beside the sprites record
 * which pose was last requested, so an animation is started or stopped when the state changes and
 * not on every frame.
 */
#include "client/components/characters/characters_component.h"

#include <fmt/core.h>

#include <cmath>
#include <utility>

#include "client/components/ysort/sort_keys.h"
#include "client/view/game_view.h"
#include "client/view/remote_players.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

constexpr gfx::Color kLabelShadow{0, 0, 0, 200};
constexpr gfx::Color kFallbackSquare{255, 107, 53, 255};
constexpr float kFallbackSize = 32.0F;

bool is_player(const Map& e) {
  return e.get_int("type", -1) == ENTITY_TYPES::PLAYER;
}

}  // namespace

CharactersComponent::CharactersComponent(AssetManager& assets, LogSink log)
    : assets_(assets), log_(std::move(log)) {}

void CharactersComponent::setup(FrameContext& frame) {
  window_width_ = frame.window_width;
  window_height_ = frame.window_height;
  // The loader is stored inside sprites_, which this component owns, so the captured this outlives
  // it. An image missing from the atlas becomes an empty optional, and the error text is written
  // only if the caller passed a place for it.
  FrameLoader loader = [this](const std::filesystem::path& file,
                              std::string* error) -> std::optional<gfx::TextureRegion> {
    if (auto sprite = assets_.atlas_sprite(file.string())) return sprite->region;
    if (error != nullptr) *error = "see the line above";
    return std::nullopt;
  };
  sprites_ = std::make_unique<SpriteManager>(assets_.runtime_root() / "assets" / "characters",
                                             std::move(loader), log_);
  astronaut_ = sprites_->has_character(PLAYER_CHARACTER);
  // The view asked before this component existed; the answer is known now.
  frame.view.state().player.use_sprites = astronaut_;
  // Without the character's folder local_ stays empty: the local action methods and update_local
  // return at once, and collect_sorted draws the tinted white square instead.
  if (astronaut_) {
    local_ = sprites_->create_sprite(PLAYER_CHARACTER);
    sprites_->frames(PLAYER_CHARACTER);
  }
  white_ = assets_.atlas_generated("white", gfx::Image(2, 2, gfx::kWhite));
}

bool CharactersComponent::has_character(std::string_view name) const {
  return sprites_ != nullptr && sprites_->has_character(name);
}

// The pointer refers to a node of remotes_. Adding other players does not move it, but it dangles
// once this player's entry is erased, which update_remotes can do on any frame.
const DirectionalSprite8Way* CharactersComponent::remote_sprite(std::int64_t id) const {
  const auto it = remotes_.find(id);
  return it == remotes_.end() ? nullptr : &it->second.sprite;
}

bool CharactersComponent::remote_visible(std::int64_t id) const {
  const auto it = remotes_.find(id);
  return it != remotes_.end() && it->second.visible;
}

std::size_t CharactersComponent::visible_remote_count() const {
  std::size_t n = 0;
  for (const auto& [id, remote] : remotes_) n += remote.visible ? 1 : 0;
  return n;
}

void CharactersComponent::resized(int width, int height) {
  window_width_ = width;
  window_height_ = height;
}

// ---- Reactions of the view. ----

void CharactersComponent::play_remote_action(std::int64_t player_id, std::string_view action, bool restart) {
  const auto it = remotes_.find(player_id);
  // A player who has not come into view yet has no sprite, so the action is dropped, not queued. A
  // death pose also wins: an action arriving late must not replace the held last frame.
  if (it == remotes_.end() || it->second.showing_death) return;
  it->second.sprite.play_action(action, false, restart);
}

// Plays once from the first frame, even if the same action is already running. The death flag is
// set whatever play_action returns, so a character without death images is not asked again by
// update_local on every frame.
void CharactersComponent::play_local_action(std::string_view action, bool hold_last_frame) {
  if (!local_) return;
  local_->play_action(action, false, true, hold_last_frame);
  if (action == kActionDeath) local_showing_death_ = true;
}

void CharactersComponent::stop_local_action() {
  if (!local_) return;
  local_->stop_action();
  local_showing_death_ = false;
}

// An unknown id is ignored. If the entity is still in the snapshot and in view, the next
// update_remotes gives it a new sprite, with no action and a fresh label.
void CharactersComponent::remove_remote_visuals(std::int64_t entity_id) {
  remotes_.erase(entity_id);
}

// Only prepares the texture; the flakes themselves are left to update_snow. The texture is
// generated once and survives remove_snow_emitter, so a second call reuses it.
void CharactersComponent::create_snow_emitter() {
  if (log_)
    log_(fmt::format("❄️ Preparing snow emitter... window size: {}x{}", window_width_, window_height_));
  if (!snowflake_.valid()) {
    const std::vector<std::uint8_t> pixels = snowflake_pixels();
    gfx::Image image(SnowState::kTextureSize, SnowState::kTextureSize);
    image.rgba = pixels;
    snowflake_ = assets_.atlas_generated("snowflake", image);
  }
  if (!snowflake_.valid()) {
    // The update reports it and drops the pending emitter.
    return;
  }
  if (log_) log_("✅ Snow texture created, emitter will be initialized on first update");
}

void CharactersComponent::remove_snow_emitter() {
  snow_.flakes.clear();
  snow_.started = false;
}

void CharactersComponent::enable_fog() {
  if (log_) {
    log_("🌫️ Creating fog effect for toxic wasteland...");
    log_("✅ Fog effect enabled (water proximity-based)");
  }
}

// ---- Frame. ----

void CharactersComponent::update(FrameContext& frame) {
  window_width_ = frame.window_width;
  window_height_ = frame.window_height;
  update_local(frame);
  remote_players::interpolate(frame.view.state(), frame.view.local_player_id(), frame.dt_s);
  update_remotes(frame);

  GameViewState& state = frame.view.state();
  // The window size is in pixels and the snow works in world units, hence the division: a 1280
  // pixel wide window at zoom 2 shows 640 units. The zoom must not be zero.
  const double zoom = frame.world_camera.zoom();
  const SnowView view{frame.world_camera.position().x, frame.world_camera.position().y,
                      static_cast<double>(frame.window_width) / zoom,
                      static_cast<double>(frame.window_height) / zoom};
  update_snow(state.environment, snow_, state.connection.layer(), frame.dt_s, view, snowflake_.valid(), log_);
}

// Settles the death pose first, then velocity, then animation. The last two must keep this order,
// because update_velocity sets the moving flag that update_animation uses to choose between still
// and walk frames.
void CharactersComponent::update_local(FrameContext& frame) {
  if (!local_) return;
  const LocalPlayerState& p = frame.view.state().player;
  // The view starts and stops the death pose; a player already dead when this
  // client joined shows it too.
  if (p.is_dead && !local_showing_death_) {
    play_local_action(kActionDeath, true);
  } else if (!p.is_dead && local_showing_death_) {
    stop_local_action();
  }
  local_->update_velocity(p.vx, p.vy, frame.now_s);
  local_->update_animation(frame.dt_s);
}

// Walks the snapshot and brings the sprites in line with it, then drops the sprites whose entity
// no longer qualifies. Visibility is judged by the snapshot position, while collect_sorted places
// the sprite at its display position.
void CharactersComponent::update_remotes(FrameContext& frame) {
  GameViewState& state = frame.view.state();
  const std::int64_t local_id = frame.view.local_player_id();
  const glm::vec2 cam = frame.world_camera.position();
  const auto rect = remote_players::view_rect(cam.x, cam.y, frame.world_camera.zoom(), frame.window_width,
                                              frame.window_height);
  int visible = 0;
  for (const auto& [id, entity] : state.world.entities) {
    if (id == local_id || !is_player(*entity)) continue;
    const double x = entity->get_number("x");
    const double y = entity->get_number("y");
    auto found = remotes_.find(id);
    // Out of view the sprite is kept but frozen, and its death flag is not refreshed either. A
    // player who died out of view therefore starts the death animation on coming back into view.
    if (!rect.contains(x, y)) {
      if (found != remotes_.end()) found->second.visible = false;
      continue;
    }
    if (found == remotes_.end()) {
      // With no character images there is nothing to create, so such a player is neither drawn nor
      // counted as visible.
      if (!astronaut_) continue;
      found = remotes_.emplace(id, RemoteVisual{sprites_->create_sprite(PLAYER_CHARACTER), false, false, {}})
                  .first;
    }
    RemoteVisual& v = found->second;
    v.visible = true;
    ++visible;
    const double vx = entity->get_number("vx");
    const double vy = entity->get_number("vy");
    v.sprite.update_velocity(vx, vy, frame.now_s);
    // While moving, the velocity decides the direction. A standing player has none to go by, so
    // the facing from the snapshot is used; an empty or unknown name leaves the sprite as it was.
    if (!v.sprite.moving()) {
      const std::string facing = entity->get_str("facing_direction");
      if (!facing.empty()) v.sprite.set_direction(facing, false);
    }
    const bool dead = entity->get_bool("is_dead", false);
    // The flag makes this run once per death. Without it play_action would restart each frame and
    // the animation would stay on its first image.
    if (dead && !v.showing_death) {
      v.sprite.play_action(kActionDeath, false, true, true);
      v.showing_death = true;
    } else if (!dead && v.showing_death) {
      v.sprite.stop_action();
      v.showing_death = false;
    }
    v.sprite.update_animation(frame.dt_s);
  }
  // Runs after the loop so that it sees the whole snapshot. The local id is tested too, because an
  // entry may have been made before that id became the local one.
  std::erase_if(remotes_, [&](const auto& entry) {
    const auto it = state.world.entities.find(entry.first);
    return it == state.world.entities.end() || entry.first == local_id || !is_player(*it->second);
  });
  state.remote_players.last_visible_count = visible;
}

// Without a texture the entry keeps a width and height of 0, so callers check texture() first. The
// depth key comes from y alone, and the size is the region's size times the sprite's scale.
YSortEntry CharactersComponent::sprite_entry(const DirectionalSprite8Way& sprite, SortTier tier,
                                             std::uint64_t id, double x, double y) const {
  YSortEntry e;
  e.tier = tier;
  e.identity = id;
  e.key = ysort::character_key(y);
  e.center_x = static_cast<float>(x);
  e.center_y = static_cast<float>(y);
  if (sprite.texture()) {
    e.region = *sprite.texture();
    e.width = static_cast<float>(e.region.width * sprite.scale());
    e.height = static_cast<float>(e.region.height * sprite.scale());
  }
  return e;
}

void CharactersComponent::collect_sorted(FrameContext& frame, std::vector<YSortEntry>& out) {
  const GameViewState& state = frame.view.state();
  if (state.connection.welcomed) {
    const auto id = static_cast<std::uint64_t>(frame.view.local_player_id());
    // A local sprite that has no image to show adds nothing at all; the square is for the case
    // where sprites are not in use.
    if (local_ && state.player.use_sprites) {
      if (local_->texture()) {
        out.push_back(sprite_entry(*local_, SortTier::kLocalPlayer, id, state.player.x, state.player.y));
      }
    } else if (white_.valid()) {
      YSortEntry e;
      e.tier = SortTier::kLocalPlayer;
      e.identity = id;
      e.key = ysort::character_key(state.player.y);
      e.region = white_;
      e.center_x = static_cast<float>(state.player.x);
      e.center_y = static_cast<float>(state.player.y);
      e.width = e.height = kFallbackSize;
      e.tint = kFallbackSquare;
      out.push_back(e);
    }
  }
  for (const auto& [id, v] : remotes_) {
    // The visible flag was set by this frame's update, so update has to run before this. A player
    // without a display position yet is skipped until one exists.
    if (!v.visible || !v.sprite.texture()) continue;
    const auto d = state.remote_players.display.find(id);
    if (d == state.remote_players.display.end()) continue;
    out.push_back(sprite_entry(v.sprite, SortTier::kRemotePlayer, static_cast<std::uint64_t>(id), d->second.x,
                               d->second.y));
  }
}

void CharactersComponent::draw(DrawPass pass, FrameContext& frame) {
  // Snow comes before world text in the pass order, so labels lie over the flakes. Both precede
  // the light pass and are lit with the world.
  if (pass == DrawPass::kWorldText) draw_labels(frame);
  if (pass == DrawPass::kSnow) draw_snow(frame);
}

// Font, anchor and colours are set on the first call alone, so a different font passed later has
// no effect on a label that is ready. Returns false for an empty text, which tells the caller to
// place nothing.
bool CharactersComponent::prepare_label(NameLabel& label, gfx::FontAtlas& font, const std::string& text) {
  if (!label.ready) {
    for (gfx::TextLabel* l : {&label.shadow, &label.main}) {
      l->set_font(font);
      l->set_anchor(gfx::AnchorX::kCenter, gfx::AnchorY::kBottom);
    }
    label.shadow.set_color(kLabelShadow);
    label.main.set_color(gfx::kWhite);
    label.ready = true;
  }
  label.shadow.set_text(text);  // laid out again only when the text changes
  label.main.set_text(text);
  return !text.empty();
}

// Rounding keeps the text on whole world units. A player at (50.6, 100.4) gives (51, 100), and the
// rise of 42 puts the text's bottom edge at 142. The shadow goes in first, at (52, 141), so that
// the main text covers it.
void CharactersComponent::place_label(NameLabel& label, gfx::SpriteBatch& batch, double x, double y) {
  const float lx = static_cast<float>(std::round(x));
  const float ly = static_cast<float>(std::round(y)) + kLabelRise;
  label.shadow.draw_into(batch, lx + 1.0F, ly - 1.0F);
  label.main.draw_into(batch, lx, ly);
}

void CharactersComponent::draw_labels(FrameContext& frame) {
  gfx::FontAtlas* font = frame.core.font(gfx::FontStyle::kRegular, kLabelFontSize);
  if (font == nullptr) return;
  const GameViewState& state = frame.view.state();
  labels_.clear();
  // The local player's label waits until the player's name and id are settled.
  if (state.connection.welcomed && frame.view.local_player_id() > 0 &&
      prepare_label(local_label_, *font, state.connection.player_username)) {
    place_label(local_label_, labels_, state.player.x, state.player.y);
  }
  const glm::vec2 cam = frame.world_camera.position();
  const auto rect = remote_players::view_rect(cam.x, cam.y, frame.world_camera.zoom(), frame.window_width,
                                              frame.window_height, kLabelExtraMargin);
  // The visible flag is not consulted here: the test uses the display position and a rectangle
  // made with its own margin, so a label can be placed for a player whose sprite is skipped this
  // frame.
  for (auto& [id, v] : remotes_) {
    const auto d = state.remote_players.display.find(id);
    if (d == state.remote_players.display.end() || !rect.contains(d->second.x, d->second.y)) continue;
    const auto entity = state.world.entities.find(id);
    if (entity == state.world.entities.end()) continue;
    if (!prepare_label(v.label, *font, entity->second->get_str("username"))) continue;
    place_label(v.label, labels_, d->second.x, d->second.y);
  }
  if (!labels_.empty()) frame.core.draw(labels_);
}

void CharactersComponent::draw_snow(FrameContext& frame) {
  if (snow_.flakes.empty() || !snowflake_.valid()) return;
  const GameViewState& state = frame.view.state();
  // Snow does not fall inside rooms or over their inner walls; without masks
  // (no walls near, or low-GPU mode) every flake is drawn.
  std::function<bool(std::int64_t, std::int64_t)> under_roof;
  const RoomMasks& masks = state.room_masks.masks;
  // The lambda holds a reference to masks, which is valid because the function is used only within
  // this call. Left empty, it tells snowflake_alpha that there is no roof to test.
  if (!state.environment.low_gpu_mode && masks.has_darkness()) {
    under_roof = [&masks](std::int64_t tx, std::int64_t ty) { return masks.under_roof(tx, ty); };
  }
  snow_batch_.clear();
  constexpr float size = static_cast<float>(SnowState::kTextureSize);
  for (const SnowFlake& f : snow_.flakes) {
    const std::uint8_t alpha = snowflake_alpha(f, under_roof);
    if (alpha == 0) continue;
    const float s = size * static_cast<float>(f.scale);
    snow_batch_.add_centered(snowflake_, static_cast<float>(f.x), static_cast<float>(f.y), s, s,
                             gfx::Color{255, 255, 255, alpha});
  }
  frame.core.draw(snow_batch_);
}

}  // namespace morevanth
