// The frame loop of the game window: events, the view's update, drawing, the
// performance monitor and the frame-rate cap.
#include <SDL_keycode.h>
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "client/app/window/morevanth_game.h"
#include "shared/console.h"
#include "shared/constants.h"

namespace morevanth {
namespace {

using Clock = std::chrono::steady_clock;

// Without vertical sync the loop would spin as fast as it can and take the CPU
// from the local server; a benchmark measures the uncapped loop.
constexpr auto FRAME_PERIOD = std::chrono::microseconds(1000000 / 60);

constexpr gfx::Color BACKGROUND{0x0d, 0x1b, 0x2a, 255};
constexpr gfx::Color HUD_SHADOW{0, 0, 0, 210};
constexpr gfx::Color PLAYER_FALLBACK{255, 107, 53, 255};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int MorevanthGame::run() {
  auto next_frame = Clock::now();
  while (!closing_) {
    monitor_.start_frame();
    window_->poll_events([this](const gfx::WindowEvent& event) { handle_event(event); });
    if (closing_) break;
    update_frame();
    if (closing_) break;
    draw_frame();
    if (!first_frame_drawn_) {
      first_frame_drawn_ = true;
      console_print(fmt::format("🖼️  First frame drawn {:.0f} ms after start",
                                seconds_since(options_.started_at) * 1000.0));
    }
    if (!benchmark_.enabled()) {
      next_frame += FRAME_PERIOD;
      const auto now = Clock::now();
      if (next_frame > now) {
        std::this_thread::sleep_until(next_frame);
      } else if (now - next_frame > FRAME_PERIOD) {
        next_frame = now;  // fell behind: do not try to catch up with a burst
      }
    }
  }
  on_close();
  return 0;
}

void MorevanthGame::handle_event(const gfx::WindowEvent& event) {
  using Type = gfx::WindowEvent::Type;
  if (event.type == Type::kResize) components_.resized(event.width, event.height);
  if (event.type != Type::kClose && event.type != Type::kResize) {
    FrameContext frame = frame_context(0.0);
    if (components_.dispatch(event, frame)) return;
  }
  switch (event.type) {
    case Type::kClose:
      on_close();
      break;
    case Type::kKeyDown:
      if (event.key == SDLK_ESCAPE) {
        on_close();
      } else if (event.key == SDLK_F3 && !event.repeat) {
        show_overlay_ = monitor_.toggle_perf_log();
      }
      break;
    case Type::kResize:
      world_camera_.set_viewport(event.width, event.height);
      ui_camera_.match_window_for_ui(event.width, event.height);
      view_->state().chunks.window_width = event.width;
      view_->state().chunks.window_height = event.height;
      break;
    default:
      break;
  }
}

void MorevanthGame::update_frame() {
  monitor_.start_update();
  const auto drain_start = Clock::now();
  view_->drain_network_messages();
  const double drain_s = seconds_since(drain_start);
  if (network_.connected()) view_->manage_chunks();
  {
    const double now = seconds_since(options_.started_at);
    const double dt = last_update_s_ < 0.0 ? 0.0 : now - last_update_s_;
    last_update_s_ = now;
    FrameContext frame = frame_context(dt);
    components_.update(frame);
  }
  ++frame_counter_;
  monitor_.record_update_breakdown(drain_s, 0.0, 0.0);
  monitor_.end_update();

  // A benchmark measures the game, not the wait for a server: its warm-up frames
  // count once the connection is up (or has been given up for good).
  if (!network_.connected() && !connection_.finished()) return;
  const BenchmarkDriver::Step step = benchmark_.on_update(monitor_);
  if (step.started_banner) console_print(*step.started_banner);
  if (step.report) {
    console_print(*step.report);
    on_close();
  }
}

void MorevanthGame::draw_frame() {
  monitor_.start_draw();
  const GameViewState& state = view_->state();
  world_camera_.set_position({static_cast<float>(state.player.x), static_cast<float>(state.player.y)});
  world_camera_.set_zoom(static_cast<float>(state.chunks.camera_zoom));

  core_->begin_frame(BACKGROUND);
  FrameContext frame = frame_context(0.0);
  core_->begin_pass(world_camera_, gfx::BlendMode::kAlpha);
  for (DrawPass pass :
       {DrawPass::kGround, DrawPass::kFloors, DrawPass::kHoles, DrawPass::kDrops, DrawPass::kResources}) {
    components_.draw(pass, frame);
  }
  draw_sorted(frame);
  // Until the character sprites exist, the player is the plain square the view
  // falls back to when its sprite is missing.
  if (state.connection.welcomed && sorted_entries_.empty()) {
    constexpr float SIZE = 32.0F;
    core_->scratch_shapes().add_rect(static_cast<float>(state.player.x) - SIZE / 2,
                                     static_cast<float>(state.player.y) - SIZE / 2, SIZE, SIZE,
                                     PLAYER_FALLBACK);
  }
  for (DrawPass pass : {DrawPass::kHealthBars, DrawPass::kSnow, DrawPass::kWorldText, DrawPass::kWorldEffects,
                        DrawPass::kPreviews, DrawPass::kPopups, DrawPass::kWorldLabels, DrawPass::kTint}) {
    components_.draw(pass, frame);
  }
  core_->end_pass();

  core_->begin_pass(ui_camera_, gfx::BlendMode::kAlpha);
  draw_hud();
  for (DrawPass pass :
       {DrawPass::kHud, DrawPass::kChat, DrawPass::kPanels, DrawPass::kMinimap, DrawPass::kDeathScreen}) {
    components_.draw(pass, frame);
  }
  core_->end_pass();

  if (monitor_.wants_counts()) {
    PerfCounts counts;
    counts.total_entities = static_cast<std::int64_t>(state.world.entities.size());
    counts.loaded_chunks = static_cast<std::int64_t>(state.chunks.loaded_chunks.size());
    counts.rendered_chunks = static_cast<std::int64_t>(state.chunks.chunks_with_sprites.size());
    counts.build_queue = static_cast<std::int64_t>(state.chunks.chunk_tile_build_queue.size());
    monitor_.record_counts(counts);
  }
  monitor_.end_draw();
  core_->end_frame();
}

// Depth order: larger keys (higher on the screen) first; equal keys keep the
// tier order (local player, remote players, walls, furniture, resources).
void MorevanthGame::draw_sorted(FrameContext& frame) {
  sorted_entries_.clear();
  components_.collect_sorted(frame, sorted_entries_);
  if (sorted_entries_.empty()) return;
  std::stable_sort(sorted_entries_.begin(), sorted_entries_.end(),
                   [](const YSortEntry& a, const YSortEntry& b) {
                     if (a.key != b.key) return a.key > b.key;
                     return a.tier < b.tier;
                   });
  sorted_batch_.clear();
  for (const YSortEntry& e : sorted_entries_) {
    sorted_batch_.add_centered(e.region, e.center_x, e.center_y, e.width, e.height, e.tint, e.rotation_deg);
  }
  core_->draw(sorted_batch_);
}

void MorevanthGame::draw_hud() {
  const float width = static_cast<float>(window_->width());
  const float height = static_cast<float>(window_->height());
  gfx::SpriteBatch& sprites = core_->scratch_sprites();

  if (gfx::FontAtlas* title_font = core_->font(gfx::FontStyle::kBold, 28)) {
    if (title_label_.font() != title_font) {
      title_label_.set_font(*title_font);
      title_label_.set_text("MOREVANTH");
      title_label_.set_anchor(gfx::AnchorX::kLeft, gfx::AnchorY::kTop);
    }
    title_label_.set_color(HUD_SHADOW);
    title_label_.draw_into(sprites, 22.0F, height - 18.0F);
    title_label_.set_color(gfx::kWhite);
    title_label_.draw_into(sprites, 20.0F, height - 16.0F);
  }
  gfx::FontAtlas* small_font = core_->font(gfx::FontStyle::kRegular, 16);
  if (small_font == nullptr) return;
  if (status_label_.font() != small_font) {
    status_label_.set_font(*small_font);
    status_label_.set_anchor(gfx::AnchorX::kLeft, gfx::AnchorY::kTop);
  }
  status_label_.set_text(status_text());  // rebuilt only when the text changes
  status_label_.draw_into(sprites, 20.0F, height - 54.0F);

  if (show_overlay_) {
    if (overlay_label_.font() != small_font) {
      overlay_label_.set_font(*small_font);
      overlay_label_.set_anchor(gfx::AnchorX::kRight, gfx::AnchorY::kTop);
    }
    // Four refreshes a second keep the figures readable and the layout cached.
    const double now = monitor_.snapshot().time_s;
    if (now - last_overlay_refresh_ >= 0.25) {
      last_overlay_refresh_ = now;
      overlay_label_.set_text(overlay_text());
    }
    core_->scratch_shapes().add_rect(width - overlay_label_.width() - 28.0F,
                                     height - overlay_label_.height() - 28.0F, overlay_label_.width() + 16.0F,
                                     overlay_label_.height() + 16.0F, HUD_SHADOW);
    overlay_label_.draw_into(sprites, width - 20.0F, height - 20.0F);
  }
}

std::string MorevanthGame::status_text() const {
  if (network_.connected()) {
    return fmt::format("{}  ·  {}:{}  ·  {} ms", options_.username, options_.host, options_.port,
                       network_.ping_ms());
  }
  if (view_ && view_->state().connection.welcomed) return "Disconnected (offline)";
  const auto outcome = connection_.outcome();
  if (!connect_allowed_ || (outcome && *outcome != ConnectOutcome::connected))
    return "Not connected (offline)";
  return fmt::format("Connecting to {}:{}...", options_.host, options_.port);
}

std::string MorevanthGame::overlay_text() const {
  const PerfSnapshot s = monitor_.snapshot();
  return fmt::format(
      "FPS {:.0f}  (1% low {:.0f})\nframe {:.2f} ms\nupdate {:.2f} ms  draw {:.2f} ms\nnet drain {:.2f} ms\n"
      "chunks {}  entities {}\nmemory {:.0f} MB\nperf log: logs/perf_log.csv",
      s.fps, s.fps_1_low, s.frame_ms, s.update_ms, s.draw_ms, s.net_drain_ms, s.counts.loaded_chunks,
      s.counts.total_entities, s.memory_mb);
}

}  // namespace morevanth
