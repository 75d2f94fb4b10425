// The server program: command line and environment, the world, and one event
// loop thread serving players until SIGINT or SIGTERM; SIGUSR1 writes a backup.
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "server/config/command_line.h"
#include "server/config/server_settings.h"
#include "server/game/game_server.h"
#include "shared/console.h"
#include "shared/dotenv.h"
#include "shared/runtime_paths.h"

using namespace morevanth;

int main(int argc, char** argv) {
  // .env beside the build folder, else in the project root (the folder with assets/).
  std::filesystem::path env_file = dotenv_path_for_program(current_program_path(argv[0]));
  if (!std::filesystem::exists(env_file)) env_file = get_runtime_root() / ".env";
  load_dotenv(env_file);
  CommandLineOutcome parsed = parse_server_command_line(argc, argv);
  if (!parsed.options) return parsed.exit_code;
  const ServerCommandLine options = *parsed.options;

  asio::io_context io(1);
  std::unique_ptr<GameServer> server;
  try {
    server = std::make_unique<GameServer>(io, options, read_environment_settings(options.port));
  } catch (const std::exception& e) {
    console_print(std::string("❌ Server error: ") + e.what());
    return 1;
  }

  bool shutdown_requested = false;
  asio::signal_set signals(io, SIGINT, SIGTERM);
  std::function<void(const std::error_code&, int)> on_signal = [&](const std::error_code& ec, int) {
    if (ec) return;
    console_print("\n⚠️ Shutdown signal received");
    if (!shutdown_requested) {
      shutdown_requested = true;
      server->stop();
      io.stop();
    }
    signals.async_wait(on_signal);
  };
  signals.async_wait(on_signal);

  // SIGUSR1: commit and write a backup copy of the world while the game goes on.
  asio::signal_set backup_signal(io, SIGUSR1);
  std::function<void(const std::error_code&, int)> on_backup_signal = [&](const std::error_code& ec, int) {
    if (ec) return;
    console_print("💾 Backup requested (SIGUSR1)");
    if (!shutdown_requested) asio::co_spawn(io, server->backup_world(), asio::detached);
    backup_signal.async_wait(on_backup_signal);
  };
  backup_signal.async_wait(on_backup_signal);

  asio::co_spawn(io, server->start(), [&](std::exception_ptr error) {
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        console_print(std::string("\n⚠️ Server task ended with error: ") + e.what());
      }
    }
    io.stop();
  });

  try {
    io.run();
  } catch (const std::exception& e) {
    console_print(std::string("\n❌ Server error: ") + e.what());
  }
  const bool failed = server->start_failed();
  server->stop();
  server.reset();
  return failed ? 1 : 0;
}
