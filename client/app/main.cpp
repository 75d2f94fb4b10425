// The client program: environment and command line, then the game window with
// a local server (single-player) or a remote one (multiplayer).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "client/app/client_command_line.h"
#include "client/app/kernel_warmup.h"
#include "client/app/window/morevanth_game.h"
#include "shared/console.h"
#include "shared/dotenv.h"
#include "shared/runtime_paths.h"

using namespace morevanth;

namespace {

bool is_local_host(const std::string& host) {
  return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

}  // namespace

int main(int argc, char** argv) {
  // Taken before any other work, so the time reported for the first frame also covers reading
  // .env, parsing and the warm-up.
  const auto started_at = std::chrono::steady_clock::now();
  // .env beside the build folder, else in the project root (the folder with assets/).
  std::filesystem::path env_file = dotenv_path_for_program(current_program_path(argv[0]));
  if (!std::filesystem::exists(env_file)) env_file = get_runtime_root() / ".env";
  load_dotenv(env_file);

  // getenv() returns null when USER is unset. That becomes nullopt below, because building a
  // std::string from a null pointer is undefined.
  const char* user = std::getenv("USER");
  ClientCommandLineOutcome parsed = parse_client_command_line(
      argc, argv, user != nullptr ? std::optional<std::string>(user) : std::nullopt, std::cout, std::cerr);
  // Without options the parser has already settled how the program ends, and its exit code is
  // passed on before any window exists.
  if (!parsed.options) return parsed.exit_code;
  ClientCommandLine options = *parsed.options;

  if (!warm_up_kernels()) console_print("⚠️  Kernel warm-up incomplete; continuing");

  const bool single_player = options.single_player();
  if (single_player) {
    console_print("🎮 Starting in SINGLEPLAYER mode (local server)");
    if (!is_local_host(options.host)) {
      console_print("⚠️  --host " + options.host +
                    " is ignored in single-player mode: the client joins its own local server on localhost");
      options.host = "localhost";
    }
  } else {
    console_print("🌐 Starting in MULTIPLAYER mode (connecting to " + options.host + ":" +
                  std::to_string(options.port) + ")");
  }

  GameOptions game_options;
  game_options.host = options.host;
  game_options.port = options.port;
  game_options.username = options.username;
  // The same flag that forced the host to localhost above asks the game for its own server, so the
  // two cannot disagree.
  game_options.start_server = single_player;
  game_options.benchmark_s = options.benchmark_s;
  game_options.started_at = started_at;
  std::unique_ptr<MorevanthGame> game = MorevanthGame::create(game_options);
  // A null game means creation failed. The process ends with code 1, and neither setup() nor run()
  // is reached.
  if (!game) return 1;
  game->setup();
  return game->run();
}
