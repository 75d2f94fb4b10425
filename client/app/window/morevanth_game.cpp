/*
 * Brings the game up in two stages and takes it down in one. create() opens the window and builds
 * what depends on it, and a failure there gives the caller null. setup() then optionally starts a
 * server process, builds the view and components, and starts the connection last, because messages
 * can arrive as soon as it runs. on_close() takes the parts down in a fixed order, and
 * server_started_, connect_allowed_ and connection_stuck_ carry the outcome of earlier steps to
 * later ones.
 */
#include "client/app/window/morevanth_game.h"

#include <fmt/core.h>

#include <cstdlib>
#include <exception>

#include "client/app/account_secret_store.h"
#include "client/app/local_server.h"
#include "shared/console.h"
#include "shared/constants.h"
#include "shared/runtime_paths.h"

namespace morevanth {
namespace {

// A variable that is set but empty comes back as an empty string, not as nullopt. The text is
// copied because the buffer getenv returns may change with later environment calls.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

// Uses new because the constructor is private and make_unique cannot reach it. When open_window()
// fails, the half-built game is destroyed here, so on_close() also runs on an object whose window,
// core or assets may be null.
std::unique_ptr<MorevanthGame> MorevanthGame::create(GameOptions options) {
  std::unique_ptr<MorevanthGame> game(new MorevanthGame(std::move(options)));
  if (!game->open_window()) return nullptr;
  return game;
}

MorevanthGame::MorevanthGame(GameOptions options)
    : options_(std::move(options)),
      runtime_root_(get_runtime_root()),
      benchmark_(static_cast<double>(options_.benchmark_s)) {}

MorevanthGame::~MorevanthGame() {
  if (!closed_) on_close();
}

bool MorevanthGame::open_window() {
  gfx::WindowConfig config;
  config.width = SCREEN_WIDTH;
  config.height = SCREEN_HEIGHT;
  config.title = std::string(SCREEN_TITLE);
  config.resizable = true;
  config.vsync = false;
  std::string error;
  window_ = gfx::Window::create(config, &error);
  if (!window_) {
    console_print("❌ Could not open the game window: " + error);
    return false;
  }
  // Prints what the window reports, which may differ from the setting requested above.
  console_print(std::string("   VSync: ") + (window_->vsync() ? "True" : "False"));
  core_ = gfx::RenderCore::create(*window_, runtime_root_ / "assets", &error);
  if (!core_) {
    console_print("❌ Could not set up drawing: " + error);
    return false;
  }
  assets_ = std::make_unique<AssetManager>(runtime_root_);
  // Both cameras take their size from the window, so they can only be built once it exists.
  world_camera_ = gfx::Camera2D(window_->width(), window_->height());
  ui_camera_ = gfx::Camera2D::for_ui(window_->width(), window_->height());
  monitor_.set_renderer_name(window_->renderer().empty() ? std::string("Unknown") : window_->renderer());
  console_print(fmt::format("🎮 MOREVANTH Client v{}", VERSION));
  console_print("   Player: " + options_.username);
  return true;
}

void MorevanthGame::setup() {
  // connect_allowed_ starts true and turns false only when a requested local server could not be
  // started. The view and components are still set up in that case, but no connection is
  // attempted.
  if (options_.start_server) connect_allowed_ = start_local_server();

  GameViewDeps deps;
  deps.requests = &requests_;
  deps.effects = &effects_;
  deps.runtime_root = runtime_root_;
  // The message callback below keeps a raw pointer to this view, so replacing view_ later would
  // also need a new callback.
  view_ = std::make_unique<GameView>(deps);
  // Registered before connecting: the welcome arrives inside connect().
  network_.set_message_callback(
      [view = view_.get()](Map message) { view->on_network_message(std::move(message)); });
  view_->setup();
  view_->state().chunks.window_width = window_->width();
  view_->state().chunks.window_height = window_->height();
  add_components();
  // No time has passed before the first frame, so components are set up with a step of 0.
  FrameContext frame = frame_context(0.0);
  components_.setup(frame);

  if (connect_allowed_) start_connection();
}

// True means the process was launched, not that it accepts connections yet; the retry plan chosen
// in start_connection() covers the wait.
bool MorevanthGame::start_local_server() {
  console_print("🖥️  Starting local server...");
  // A server already listening on the port is someone else's: joining it would
  // put the player into a world this client did not start.
  if (local_port_in_use(options_.port)) {
    console_print(fmt::format(
        "❌ Port {} is already in use by another program: not starting a local server and not joining it "
        "(choose another with --port, or join that server with --connect localhost:{})",
        options_.port, options_.port));
    return false;
  }
  const std::filesystem::path program = server_program_beside(executable_dir());
  // start() answers an error text on failure, so an empty result is the success case.
  if (const auto error = server_process_.start(local_server_launch(program, options_.port, runtime_root_))) {
    console_print("❌ Could not start the local server (" + *error + ")");
    return false;
  }
  // From here on the abort check in start_connection() watches the process, and on_close() stops
  // it.
  server_started_ = true;
  console_print("⏳ Server starting (client will retry connection async)...");
  return true;
}

// A missing folder or an unusable secret is not fatal: the method prints a warning and returns,
// and the login goes ahead without a secret.
void MorevanthGame::attach_account_secret() {
  const auto dir = user_config_dir(env_text("XDG_CONFIG_HOME"), env_text("HOME"));
  if (!dir) {
    console_print("⚠️  No configuration folder (HOME is not set): logging in without an account secret");
    return;
  }
  // The local server keeps one world whatever its port: its secret follows the world.
  const std::string key = options_.start_server ? account_local_world_key(runtime_root_)
                                                : account_address_key(options_.host, options_.port);
  AccountSecretResult result = load_or_create_account_secret(*dir / std::string(ACCOUNT_SECRETS_FILE), key);
  if (!result.secret) {
    console_print("⚠️  Could not read or create the account secret: " + result.error);
    return;
  }
  network_.set_login_secret(std::move(*result.secret));
}

// The secret and the features are set on network_ before the thread starts, since that thread
// takes network_ over for the login.
void MorevanthGame::start_connection() {
  attach_account_secret();
  network_.set_login_features({"state_delta", "compact_players"});
  // Stays empty when this client started no server, as there is then no process to watch.
  ConnectionThread::AbortCheck abort_check;
  if (server_started_) {
    // nullopt lets the attempts go on, and a text gives the reason to give up. Without this check
    // the client would keep retrying against a server that has already exited. The lambda captures
    // this, so the game must outlive the connection thread.
    abort_check = [this]() -> std::optional<std::string> {
      if (server_process_.running()) return std::nullopt;
      const auto status = server_process_.exit_status();
      return fmt::format("❌ The local server has ended (exit status {}); not connecting",
                         status ? std::to_string(*status) : std::string("unknown"));
    };
  }
  connection_.start(network_, {options_.host, options_.port, options_.username},
                    retry_plan_for(options_.start_server), std::move(abort_check), nullptr);
}

void MorevanthGame::on_close() {
  // A second call does nothing, so the destructor can follow an explicit close. The flag is set
  // before any work, which also covers a call made during the shutdown itself.
  if (closed_) return;
  closed_ = true;
  closing_ = true;
  console_print("\n🛑 Shutting down...");
  try {
    // assets_ is null when open_window() failed early. Throwing here sends that case through the
    // same warning as any other failure, and the shutdown carries on.
    if (!assets_) throw std::runtime_error("no asset manager");
    console_print(assets_->stats_text());
  } catch (const std::exception& e) {
    console_print(std::string("   ⚠️ Could not print asset stats: ") + e.what());
  }
  components_.shutdown();
  // The transport first, so the server sees this player leave normally.
  if (!connection_.stop(std::chrono::milliseconds(4000))) {
    connection_stuck_ = true;
    console_print("⚠️  The connection thread did not end in time");
  }
  if (server_started_) {
    console_print("🛑 Stopping local server...");
    // The grace period is in milliseconds and the message shows whole seconds: the default 30000
    // prints as 30, and 2500 would print as 2.
    if (server_process_.stop(options_.server_stop_grace) == ChildStop::killed) {
      console_print(fmt::format("⚠️  The local server did not stop within {} s and was killed",
                                options_.server_stop_grace.count() / 1000));
    }
    server_started_ = false;
  }
  // Checked after the server has been stopped, because ending the process here first would leave
  // the child running.
  if (connection_stuck_) {
    // The thread may still touch the transport: end without destroying it.
    std::fflush(stdout);
    // _Exit runs no destructors or atexit handlers and need not flush stdio, hence the explicit
    // flush before it.
    std::_Exit(0);
  }
}

}  // namespace morevanth
