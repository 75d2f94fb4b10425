// The frame loop of the game window: events, the view's update, drawing, the
// performance monitor and the frame-rate cap.
#include <SDL_keycode.h>
#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

#include "client/app/window/morevanth_game.h"
#include "client/gfx/gfx_counters.h"
#include "client/services/slow_frame_report.h"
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

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// One pass handles events, updates, draws and then sleeps. closing_ is tested again after the
// events and after the update, so a close request in either step skips the rest of the frame.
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
      // The deadline advances from the previous deadline, not from the current time, so a late
      // wake-up does not add up. If one frame wakes 1 ms late, the next is still due 16,666 µs
      // after the old deadline. Being 10 ms late keeps the schedule, and later frames sleep less;
      // being 20 ms late exceeds one period and restarts it from now.
      next_frame += FRAME_PERIOD;
      const auto now = Clock::now();
      if (next_frame > now) {
        std::this_thread::sleep_until(next_frame);
      } else if (now - next_frame > FRAME_PERIOD) {
        next_frame = now;  // fell behind: do not try to catch up with a burst
      }
    }
  }
  // The loop can also end because on_close() was called from an event or a finished benchmark, so
  // that method has to tolerate being called a second time.
  on_close();
  return 0;
}

void MorevanthGame::handle_event(const gfx::WindowEvent& event) {
  using Type = gfx::WindowEvent::Type;
  // Components hear of the new size here, before the cameras and the view state take it over in
  // the switch below.
  if (event.type == Type::kResize) components_.resized(event.width, event.height);
  // Close and resize are not offered to components, so none of them can swallow these events. For
  // the others the time step is zero, since handling input advances nothing.
  if (event.type != Type::kClose && event.type != Type::kResize) {
    FrameContext frame = frame_context(0.0);
    // A component that takes the event ends its handling. Escape therefore closes the window only
    // when nothing, such as an open panel, has used it first.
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
        // Key repeats are filtered out above, or holding F3 would flip the display back and forth.
        // The overlay follows the value returned by the monitor, so figures and log switch
        // together.
        show_overlay_ = monitor_.toggle_perf_log();
      }
      break;
    case Type::kResize:
      world_camera_.set_viewport(event.width, event.height);
      ui_camera_.match_window_for_ui(event.width, event.height);
      // The view state keeps its own copy of the window size. Without this update it would go on
      // working with the old one.
      view_->state().chunks.window_width = event.width;
      view_->state().chunks.window_height = event.height;
      break;
    default:
      break;
  }
}

// Messages are drained first, then chunks are managed and components updated, so both later steps
// work on what the server sent most recently. Each step is timed separately for the monitor.
void MorevanthGame::update_frame() {
  monitor_.start_update();
  const auto drain_start = Clock::now();
  view_->drain_network_messages();
  const double drain_s = seconds_since(drain_start);
  const auto chunks_start = Clock::now();
  if (network_.connected()) view_->manage_chunks();
  const double chunks_s = seconds_since(chunks_start);
  const auto components_start = Clock::now();
  {
    const double now = seconds_since(options_.started_at);
    // A negative last time marks the first update, which gets a step of zero instead of the whole
    // start-up time. After that, 2.000 s followed by 2.016 s gives 0.016.
    const double dt = last_update_s_ < 0.0 ? 0.0 : now - last_update_s_;
    last_update_s_ = now;
    FrameContext frame = frame_context(dt);
    const LocalPlayerState& player = view_->state().player;
    // `player` is a reference, so after components_.update() it shows the new velocity. These
    // copies keep the old one, and the probe compares the two.
    const double vx_before = player.vx, vy_before = player.vy;
    components_.update(frame);
    input_probe_.on_frame(InputResponseProbe::held_movement_keys(view_->state().input), vx_before, vy_before,
                          player.vx, player.vy);
  }
  const double components_s = seconds_since(components_start);
  // Counted up between update and draw, so the context built in draw_frame() carries a number one
  // higher than the one this update used.
  ++frame_counter_;
  monitor_.record_update_parts(drain_s, chunks_s, components_s);
  monitor_.end_update();

  // A benchmark measures the game, not the wait for a server: its warm-up frames
  // count once the connection is up (or has been given up for good).
  if (!network_.connected() && !connection_.finished()) return;
  const BenchmarkDriver::Step step = benchmark_.on_update(monitor_);
  if (step.started_banner) {
    console_print(*step.started_banner);
    // Baseline for the report: the counts made so far are subtracted at the end, so textures
    // loaded during warm-up are left out. With 120 at the start and 125 at the end, the report
    // says 5.
    benchmark_gfx_start_ = gfx::gfx_counts();
    input_probe_.reset();
    components_.set_update_timing(true);
  }
  if (step.report) {
    console_print(*step.report);
    const gfx::GfxCounts made = gfx::gfx_counts() - benchmark_gfx_start_;
    const ComponentList::SlowestUpdate& slowest = components_.slowest_update();
    console_print(format_benchmark_extras(BenchmarkExtras{
        monitor_.benchmark_update_figures(), made.textures_created, made.texture_allocations,
        made.glyphs_rasterised, input_probe_.figures(), slowest.component, slowest.seconds * 1000.0}));
    on_close();
  }
}

// Draws the world in one pass, lights the result, adds unlit effects in a second pass and finishes
// with the interface. Time is measured in laps, and each part() call closes the stretch since the
// previous one.
void MorevanthGame::draw_frame() {
  const auto started = Clock::now();
  auto lap_start = started;
  // Milliseconds since the previous lap.
  const auto lap = [&lap_start] {
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - lap_start).count();
    lap_start = now;
    return ms;
  };
  SlowFrameInput report;
  // Must come after the work it names, because the lap ends here. Any code placed between two
  // calls is charged to the later name.
  const auto part = [&](std::string_view name) { report.parts.push_back({name, lap()}); };

  monitor_.start_draw();
  const GameViewState& state = view_->state();
  core_->begin_frame(BACKGROUND);
  part("Clear");
  world_camera_.set_position({static_cast<float>(state.player.x), static_cast<float>(state.player.y)});
  world_camera_.set_zoom(static_cast<float>(state.chunks.camera_zoom));
  FrameContext frame = frame_context(0.0);
  part("Camera");

  // The world straight on the window; the lighting then works on that picture.
  core_->begin_pass(world_camera_, gfx::BlendMode::kAlpha);
  components_.draw(DrawPass::kGround, frame);
  components_.draw(DrawPass::kFloors, frame);
  part("Ground");
  // Copied at once, while "Ground" is still the last part. It covers the ground and the floors
  // together.
  const double ground_ms = report.parts.back().ms;
  components_.draw(DrawPass::kHoles, frame);
  part("Entity sprites");
  components_.draw(DrawPass::kDrops, frame);
  part("Item drops");
  components_.draw(DrawPass::kResources, frame);
  part("Resource nodes");
  draw_sorted(frame);
  part("Sorted sprites");
  bool player_drawn = false;
  // Reads the list that draw_sorted() has just refilled; earlier in the frame it would still hold
  // the previous frame's entries. The local player is drawn within "Sorted sprites", so "Player"
  // times little more than this scan.
  for (const YSortEntry& e : sorted_entries_) player_drawn = player_drawn || e.tier == SortTier::kLocalPlayer;
  part("Player");
  components_.draw(DrawPass::kHealthBars, frame);
  part("Health bars");
  components_.draw(DrawPass::kSnow, frame);
  part("Snow particles");
  components_.draw(DrawPass::kWorldText, frame);
  core_->end_pass();  // the scratch batches reach the window before it is lit
  part("Text batch");

  // Runs between the two world passes, so what follows in the second pass is drawn over the lit
  // picture and is not darkened by it.
  components_.draw(DrawPass::kLight, frame);
  part("Light combine");

  core_->begin_pass(world_camera_, gfx::BlendMode::kAlpha);
  components_.draw(DrawPass::kWorldEffects, frame);
  components_.draw(DrawPass::kPreviews, frame);
  part("World FX");
  components_.draw(DrawPass::kPopups, frame);
  components_.draw(DrawPass::kWorldLabels, frame);
  part("Loot popups");
  components_.draw(DrawPass::kTint, frame);
  core_->end_pass();
  part("Fog effect");
  monitor_.record_ground_draw(ground_ms / 1000.0);
  double sprite_ms = 0.0;
  // Index 3 is "Entity sprites"; 0 to 2 are "Clear", "Camera" and "Ground". The sum runs through
  // "Fog effect" and includes the lighting. A new part inserted before index 3 would shift this
  // start.
  for (std::size_t i = 3; i < report.parts.size(); ++i) sprite_ms += report.parts[i].ms;
  monitor_.record_sprite_draw(sprite_ms / 1000.0);

  core_->begin_pass(ui_camera_, gfx::BlendMode::kAlpha);
  std::string ui_breakdown;
  double ui_ms = 0.0;
  // The array order is the drawing order, so the death screen covers the other interface passes.
  // Each lap is added to one "UI" part and also listed in the breakdown, for example "hud 0.40ms,
  // chat 0.10ms".
  for (const auto& [pass, name] :
       {std::pair{DrawPass::kHud, "hud"}, std::pair{DrawPass::kChat, "chat"},
        std::pair{DrawPass::kPanels, "panels"}, std::pair{DrawPass::kMinimap, "minimap"},
        std::pair{DrawPass::kDeathScreen, "death"}}) {
    components_.draw(pass, frame);
    const double ms = lap();
    ui_ms += ms;
    ui_breakdown += fmt::format("{}{} {:.2f}ms", ui_breakdown.empty() ? "" : ", ", name, ms);
  }
  draw_perf_overlay();
  core_->end_pass();
  // The last lap, for the F3 figures and the end of the pass, goes into the total but not into the
  // breakdown, so the breakdown can add up to less.
  ui_ms += lap();
  report.parts.push_back({"UI", ui_ms});
  report.ui_breakdown = std::move(ui_breakdown);

  if (monitor_.wants_counts()) {
    PerfCounts counts;
    counts.total_entities = static_cast<std::int64_t>(state.world.entities.size());
    counts.loaded_chunks = static_cast<std::int64_t>(state.chunks.loaded_chunks.size());
    counts.rendered_chunks = static_cast<std::int64_t>(state.chunks.chunks_with_sprites.size());
    counts.terrain_sprites = counts.rendered_chunks * CHUNK_TILES;  // a chunk picture stands for its tiles
    counts.build_queue = static_cast<std::int64_t>(state.chunks.chunk_tile_build_queue.size());
    counts.resource_sprites = static_cast<std::int64_t>(state.resource_sprites.resource_sprites.size());
    // Without a characters component both counts keep their PerfCounts defaults.
    if (characters_ != nullptr) {
      counts.entity_sprites = static_cast<std::int64_t>(characters_->remote_sprite_count());
      counts.visible_entities = static_cast<std::int64_t>(characters_->visible_remote_count());
    }
    monitor_.record_counts(counts);
  }
  // The monitor's draw time stops before end_frame(), while the slow-frame total below is taken
  // after it. The two figures therefore differ by whatever end_frame() costs.
  monitor_.end_draw();
  core_->end_frame();

  report.total_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
  for (const YSortEntry& e : sorted_entries_)
    report.entity_labels += e.tier == SortTier::kRemotePlayer ? 1 : 0;
  report.local_label = player_drawn;
  if (auto text = slow_frames_.on_frame(report, seconds_since(options_.started_at))) console_print(*text);
}

// The depth-sorted pass over what the components collected, culled to the view
// widened by four tiles.
void MorevanthGame::draw_sorted(FrameContext& frame) {
  constexpr float kSortMargin = 4.0F * TILE_SIZE;
  // Drops last frame's entries but keeps the vector's storage for reuse. The new ones stay in
  // place after this method, because draw_frame() reads them for the player flag and the label
  // count.
  sorted_entries_.clear();
  components_.collect_sorted(frame, sorted_entries_);
  gfx::ViewRect cull = world_camera_.view_rect();
  // The view is widened on all four sides, with top as the larger y value, so that an entry just
  // outside the window can still show the part of its picture that reaches in.
  cull.left -= kSortMargin;
  cull.right += kSortMargin;
  cull.bottom -= kSortMargin;
  cull.top += kSortMargin;
  ysort_.run(sorted_entries_, cull, sorted_batch_);
  if (!sorted_batch_.empty()) core_->draw(sorted_batch_);
}

// The F3 figures in the top-right corner, above everything else of the frame.
void MorevanthGame::draw_perf_overlay() {
  if (!show_overlay_) return;
  gfx::FontAtlas* small_font = core_->font(gfx::FontStyle::kRegular, 16);
  if (small_font == nullptr) return;
  const float width = static_cast<float>(window_->width());
  const float height = static_cast<float>(window_->height());
  // The font is set again only when the atlas is a different one, which includes the first time
  // the figures are shown.
  if (overlay_label_.font() != small_font) {
    overlay_label_.set_font(*small_font);
    overlay_label_.set_anchor(gfx::AnchorX::kRight, gfx::AnchorY::kTop);
  }
  // Four refreshes a second keep the figures readable and the layout cached.
  const double now = monitor_.snapshot().time_s;
  // With a last refresh at 10.00 s, a snapshot at 10.20 s keeps the old text and one at 10.25 s
  // replaces it.
  if (now - last_overlay_refresh_ >= 0.25) {
    last_overlay_refresh_ = now;
    overlay_label_.set_text(overlay_text());
  }
  // The box leaves 8 pixels around the text on each side. In a window 1280 wide, a label 200 wide
  // spans 1060 to 1260 and the box 1052 to 1268. The label's size is read after set_text(), so the
  // box fits the new text.
  core_->scratch_shapes().add_rect(width - overlay_label_.width() - 28.0F,
                                   height - overlay_label_.height() - 28.0F, overlay_label_.width() + 16.0F,
                                   overlay_label_.height() + 16.0F, HUD_SHADOW);
  overlay_label_.draw_into(core_->scratch_sprites(), width - 20.0F, height - 20.0F);
}

std::string MorevanthGame::overlay_text() const {
  // A single snapshot feeds all the figures, so they describe the same moment.
  const PerfSnapshot s = monitor_.snapshot();
  return fmt::format(
      "FPS {:.0f}  (1% low {:.0f})\nframe {:.2f} ms\nupdate {:.2f} ms  draw {:.2f} ms\nnet drain {:.2f} ms\n"
      "chunks {}  entities {}\nmemory {:.0f} MB\nperf log: logs/perf_log.csv",
      s.fps, s.fps_1_low, s.frame_ms, s.update_ms, s.draw_ms, s.net_drain_ms, s.counts.loaded_chunks,
      s.counts.total_entities, s.memory_mb);
}

}  // namespace morevanth
