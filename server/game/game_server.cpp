/*
 * Builds the server, runs its listening side and shuts it down again. The constructor opens the
 * database, settles the seed from stored metadata or a new seed text, then creates the registry,
 * world, collision shapes and rules, the later parts holding pointers or references to earlier
 * ones. start() binds TCP and UDP, launches the game loop and stays in the accept loop, which
 * gives each socket its own coroutine. The running_ flag ties these together: it keeps the accept
 * loop going and lets stop() act only on a server that is up.
 */
#include "server/game/game_server.h"

#include <fmt/core.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "server/config/diagnostics.h"
#include "server/game/gameplay_rules.h"
#include "server/game/server_log.h"
#include "server/net/metrics_http.h"
#include "shared/console.h"
#include "shared/constants.h"
#include "shared/seed.h"

namespace morevanth {

namespace {

std::string local_time_text(double unix_seconds) {
  // The cast drops the fraction of a second; the formatted text then takes 19 characters and fits
  // the buffer.
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

GameServer::GameServer(asio::io_context& io, ServerCommandLine options, ServerEnvironmentSettings env)
    : world_lock_(std::make_unique<WorldLock>(std::filesystem::current_path())),
      io_(io),
      options_(std::move(options)),
      env_(std::move(env)) {
  database_ = std::make_unique<Database>("world.db");
  database_->connect();
  accounts_ = std::make_unique<AccountBook>(database_.get());

  // Clearing has to come before the metadata is read below, or the old seed and clock would
  // already have been taken over.
  if (options_.new_world && database_->world_exists()) {
    console_print("🗑️ Creating new world (deleting existing save)...");
    database_->clear_all();
  }

  double game_time = SUNRISE_TIME;
  // Whether metadata was found decides three things further down: where the seed comes from,
  // whether the world clock is set, and whether entities are loaded.
  const std::optional<WorldMetadata> stored = database_->load_world_metadata();
  if (stored) {
    seed_ = stored->seed;
    game_time = stored->game_time;
    console_print(fmt::format("💾 Loading existing world (seed: {})", seed_));
    console_print("   Created: " + local_time_text(stored->created_at));
    console_print("   Last save: " + local_time_text(stored->last_save));
  } else {
    try {
      database_->clear_all();
    } catch (const std::exception&) {
      // A fresh file has nothing to clear.
    }
    const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const std::string seed_text = choose_new_world_seed_text(options_.seed, env_.world_seed, now_ms);
    seed_ = seed_from_string(seed_text);
    console_print(fmt::format("🆕 Creating new world (seed: {}, seed_str: '{}')", seed_, seed_text));
    // The seed is stored at once instead of with the first save, so a later start can find it.
    database_->save_world_metadata(seed_, SUNRISE_TIME);
  }

  entity_store_ = std::make_unique<DatabaseEntityStore>(*database_);
  entities_ = std::make_unique<EntityManager>(entity_store_.get());
  // Rows reach the database only through saves, so every commit is one instant.
  entities_->set_deferred_writes(true);
  entity_sink_ = std::make_unique<EntityManagerSink>(*entities_);

  WorldExecutors executors;
  // Posting never runs the task inside the caller; it queues it for the event loop, whose thread
  // owns the game state.
  executors.post_to_loop = [this](WorldExecutors::Task task) { asio::post(io_, std::move(task)); };
  world_ = std::make_unique<World>(seed_, entity_sink_.get(), database_.get(), std::move(executors));
  if (stored) world_->set_game_time(game_time);

  collision_ = std::make_unique<CollisionManager>();
  collision_->load_all_biomes();
  collision_->load_building_assets();

  // Loading needs the generator's biome as well as the seed, so it has to wait until the world
  // exists.
  if (stored) {
    EntityLoadContext context;
    context.seed = seed_;
    context.biome_id = world_->generator().biome_id;
    entities_->load_entities_from_db(context);
  }

  // The rules keep working on the objects passed here, so they are built after them. The last
  // value is inverted: no_server_collision set to true arrives as false.
  rules_ = std::make_unique<GameplayRules>(
      RuleContext{*entities_, *world_, collision_.get(), database_.get(), *this, !env_.no_server_collision});

  for (const auto& line : rate_report_lines(env_)) console_print(line);

  console_print(fmt::format("🚀 MOREVANTH Server v{}", VERSION));
  console_print(fmt::format("   Host: {}:{}", options_.host, options_.port));
  console_print(fmt::format("   World seed: {}", seed_));
  if (env_.no_server_collision) {
    console_print("⚠️  MOREVANTH_NO_SERVER_COLLISION=1 -> server collision correction DISABLED (debug)");
  }
  console_print("✅ World generation ready (FastNoiseLite / OpenSimplex2)");
  console_print(fmt::format("🌐 UDP movement enabled on {}:{}", options_.host, env_.udp_port));
}

// The pools are declared before the database and the world, so they would be destroyed after them.
// Joining here makes sure no worker task is still using those objects when they go.
GameServer::~GameServer() {
  stop();
  workers_.join();
  hasher_.join();
}

// This is wall-clock time with fractions, so it can jump when the system clock is set, unlike the
// steady_clock times kept in the sessions.
double GameServer::now_seconds() const {
  return unix_now();
}

asio::awaitable<void> GameServer::start() {
  // Listen on every address the host name resolves to.
  std::vector<std::string> addresses;
  // These socket calls report errors by throwing, so a failed lookup, bind or listen ends in the
  // one handler below, which sets start_failed_ and returns.
  try {
    asio::ip::tcp::resolver resolver(io_);
    auto results =
        resolver.resolve(options_.host, std::to_string(options_.port), asio::ip::tcp::resolver::passive);
    if (results.empty()) throw std::runtime_error("host not found");
    const auto endpoint = results.begin()->endpoint();
    asio::ip::tcp::acceptor acceptor(io_);
    acceptor.open(endpoint.protocol());
    // Lets a restarted server bind its port while connections of the previous run are still in
    // TIME_WAIT.
    acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    // Read back from the socket because a requested port of 0 makes the system choose one.
    bound_port_ = acceptor.local_endpoint().port();
    const auto local = acceptor.local_endpoint();
    addresses.push_back(local.address().is_v6()
                            ? fmt::format("[{}]:{}", local.address().to_string(), local.port())
                            : fmt::format("{}:{}", local.address().to_string(), local.port()));
    // The member is filled only once listening has succeeded; after an earlier error it stays
    // empty and the local acceptor closes itself.
    acceptor_.emplace(std::move(acceptor));
  } catch (const std::exception& e) {
    console_print(
        fmt::format("❌ Failed to start server on {}:{}: {}", options_.host, options_.port, e.what()));
    start_failed_ = true;
    co_return;
  }

  running_ = true;
  udp_ = std::make_unique<UdpChannel>(options_.host, env_.udp_port);
  // Without UDP the server does not run at all: the TCP listener is closed again, and clearing
  // running_ also turns a later stop() into a no-op.
  if (!udp_->start()) {
    std::error_code ec;
    acceptor_->close(ec);
    running_ = false;
    start_failed_ = true;
    co_return;
  }

  if (env_.metrics_port) {
    metrics_http_ = std::make_unique<MetricsHttpServer>(io_, [this] { return render_metrics(); });
    // A metrics port that cannot be used is not fatal. The pointer is reset so that stop() skips
    // it.
    if (!metrics_http_->start(*env_.metrics_port)) metrics_http_.reset();
  }

  std::string joined;
  for (const auto& a : addresses) joined += (joined.empty() ? "" : ", ") + a;
  console_print("✅ Server running on " + joined);
  console_print("   Waiting for players...");

  asio::co_spawn(io_, game_loop(), asio::detached);
  // start() stays suspended here for as long as clients are accepted. If the loop ends without
  // stop() having run, the next line does the shutdown.
  co_await accept_loop();
  if (running_) stop();
}

asio::awaitable<void> GameServer::accept_loop() {
  while (running_ && acceptor_ && acceptor_->is_open()) {
    std::error_code ec;
    asio::ip::tcp::socket socket =
        co_await acceptor_->async_accept(asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      // Closing the acceptor in stop() completes the pending accept with operation_aborted, which
      // is how this loop wakes up and ends.
      if (!running_ || ec == asio::error::operation_aborted) break;
      continue;  // a failed accept (for example too many open files) does not end serving
    }
    // A detached coroutine per client keeps a slow login from holding up the next accept.
    asio::co_spawn(io_, handle_client(std::move(socket)), asio::detached);
  }
}

void GameServer::stop() {
  // Returns at once after a failed start or an earlier stop, so the destructor can call it again
  // without a second save.
  if (!running_ || stopped_) return;
  stopping_ = true;
  running_ = false;
  stopped_ = true;
  console_print("🛑 Stopping server...");
  if (acceptor_) {
    std::error_code ec;
    acceptor_->close(ec);
  }
  if (metrics_http_) metrics_http_->stop();

  // The save needs the open database, so it comes before close(). The listener is closed earlier
  // still, so that no new client arrives meanwhile.
  save_before_shutdown();
  try {
    database_->close();
    console_print("✅ Database closed");
  } catch (const std::exception& e) {
    // An error while closing is only printed, so UDP and the client connections are still shut
    // down.
    console_print(std::string("⚠️ Error closing database: ") + e.what());
  }
  if (udp_) udp_->stop();
  for (auto& [id, session] : sessions_) {
    if (session->connection) session->connection->close();
  }
}

}  // namespace morevanth
