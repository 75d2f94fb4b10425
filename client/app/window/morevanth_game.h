// The game window: it opens the window and the render core, starts the local
// server in single-player mode, owns the game view and the transport, connects
// on the connection thread, runs the frame loop and shuts everything down in
// on_close().
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "client/app/child_process.h"
#include "client/app/client_command_line.h"
#include "client/app/connection_thread.h"
#include "client/app/window/frame_view_effects.h"
#include "client/components/assets/asset_manager.h"
#include "client/components/characters/characters_component.h"
#include "client/components/component_list.h"
#include "client/components/sound/sound_component.h"
#include "client/components/ysort/ysort_pass.h"
#include "client/gfx/gfx_counters.h"
#include "client/gfx/render_core.h"
#include "client/gfx/text_label.h"
#include "client/gfx/window.h"
#include "client/network/network_client.h"
#include "client/services/performance_monitor.h"
#include "client/services/slow_frame_report.h"
#include "client/view/game_view.h"
#include "client/view/input_response_probe.h"
#include "client/view/view_requests.h"

namespace morevanth {

struct GameOptions {
  std::string host;
  int port = 0;
  std::string username;
  bool start_server = false;
  int benchmark_s = 0;
  // How long a stopping local server may take before it is killed.
  std::chrono::milliseconds server_stop_grace{30000};
  // When the program started, for the first-frame line.
  std::chrono::steady_clock::time_point started_at = std::chrono::steady_clock::now();
};

class MorevanthGame {
 public:
  // Opens the window and the render core; null (with the reason printed) when
  // either is refused.
  static std::unique_ptr<MorevanthGame> create(GameOptions options);
  ~MorevanthGame();
  MorevanthGame(const MorevanthGame&) = delete;
  MorevanthGame& operator=(const MorevanthGame&) = delete;

  // Starts the local server if asked, sets up the view, starts the connection thread.
  void setup();
  // The frame loop, until the window is closed. Answers the exit status.
  int run();
  // Prints the shutdown lines and the asset statistics, stops the connection and
  // the local server, and ends the frame loop.
  void on_close();

 private:
  explicit MorevanthGame(GameOptions options);
  bool open_window();
  bool start_local_server();
  void start_connection();
  void attach_account_secret();

  // Creates the window's components in drawing order (component_setup.cpp).
  void add_components();
  FrameContext frame_context(double dt_s);

  // The frame (game_frame.cpp).
  void draw_sorted(FrameContext& frame);
  void handle_event(const gfx::WindowEvent& event);
  void update_frame();
  void draw_frame();
  void draw_perf_overlay();
  std::string overlay_text() const;

  GameOptions options_;
  std::filesystem::path runtime_root_;

  PerformanceMonitor monitor_;
  SlowFrameReporter slow_frames_;
  BenchmarkDriver benchmark_;
  gfx::GfxCounts benchmark_gfx_start_;
  InputResponseProbe input_probe_;
  NetworkClient network_;
  NetworkViewRequests requests_{network_};
  FrameViewEffects effects_{monitor_};
  std::unique_ptr<GameView> view_;
  ComponentList components_;
  SoundComponent* sound_ = nullptr;            // owned by components_
  CharactersComponent* characters_ = nullptr;  // owned by components_
  std::vector<YSortEntry> sorted_entries_;
  gfx::SpriteBatch sorted_batch_{gfx::SpriteOrder::kSubmission};
  YSortPass ysort_;
  std::uint64_t frame_counter_ = 0;
  double last_update_s_ = -1.0;

  std::unique_ptr<gfx::Window> window_;
  std::unique_ptr<gfx::RenderCore> core_;
  std::unique_ptr<AssetManager> assets_;
  gfx::Camera2D world_camera_;
  gfx::Camera2D ui_camera_;
  gfx::TextLabel overlay_label_;
  bool show_overlay_ = false;

  ChildProcess server_process_;
  bool server_started_ = false;
  bool connect_allowed_ = true;
  ConnectionThread connection_;

  bool closing_ = false;
  bool closed_ = false;
  bool first_frame_drawn_ = false;
  bool connection_stuck_ = false;
  double last_overlay_refresh_ = -1.0;
};

}  // namespace morevanth
