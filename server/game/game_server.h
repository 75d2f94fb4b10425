// The server process's central object: owns the database, the world, the entity
// registry, the collision shapes, every player connection and the UDP channel,
// and runs the fixed-step simulation on one asio event loop thread that owns
// all game state. Worker threads only generate chunks, read the database, write
// autosaves and encode large messages.
//
// The class is split over several files by concern: construction and lifetime
// (game_server.cpp), connections and login (game_server_connections.cpp), the
// dispatcher and chat (game_server_dispatch.cpp), the simulation loop and saving
// (game_server_loop.cpp), replication (game_server_replication.cpp) and chunk
// streaming (game_server_chunks.cpp).
#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/redirect_error.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/accounts/account_book.h"
#include "server/accounts/account_secret.h"
#include "server/accounts/hash_queue.h"
#include "server/accounts/login_limits.h"
#include "server/collision/collision_manager.h"
#include "server/config/command_line.h"
#include "server/config/server_settings.h"
#include "server/database/database.h"
#include "server/database/world_lock.h"
#include "server/entities/database_entity_store.h"
#include "server/entities/entity_manager.h"
#include "server/entities/nearby_entities.h"
#include "server/game/server_metrics.h"
#include "server/net/tcp_connection.h"
#include "server/net/udp_channel.h"
#include "server/replication/entry_pacing.h"
#include "server/replication/player_snapshots.h"
#include "server/replication/signatures.h"
#include "server/replication/snapshot_encodings.h"
#include "server/replication/state_delta.h"
#include "server/rules/rule_context.h"
#include "server/world/chunk_key.h"
#include "server/world/entity_manager_sink.h"
#include "server/world/world.h"
#include "shared/wire_features.h"

namespace morevanth {

class GameplayRules;
struct StatePass;
class MetricsHttpServer;

// A player's row as it goes to the players table.
struct PlayerRow {
  std::int64_t id = 0;
  std::string username;
  int layer = 0;
  double x = 0.0;
  double y = 0.0;
  Map data;
};

// Everything one save writes, copied on the loop thread at one instant so that
// the commit holds a consistent world: no item can be both in a chest row and
// in a player row, or in neither.
struct PreparedSave {
  double game_time = 0.0;
  ChunkSaveBatch chunks;
  EntitySaveBatch entities;
  std::vector<PlayerRow> players;
  std::vector<AccountChange> accounts;
  std::vector<DiscoveryRow> discoveries;
  bool written = false;  // set under the save-write lock once committed (or tried)
};

// One connected player's connection and the memories kept for it.
struct ClientSession {
  std::shared_ptr<TcpConnection> connection;
  std::int64_t player_id = 0;
  std::string username;
  bool registered = false;  // in the connection maps; replication sees it
  bool cleaned_up = false;  // disconnect clean-up ran (it runs once)
  std::string address;      // remote IP address, for the per-address limits
  // Logged in with the secret of its claimed name (admin rights need it).
  bool secret_verified = false;
  // Optional wire forms the login asked for.
  WireFeatures features;
  // State replication memory.
  std::optional<Signature> last_state_signature;
  std::chrono::steady_clock::time_point last_state_send{};
  std::optional<std::chrono::steady_clock::time_point> last_time_update;
  std::size_t last_state_entities = 0;
  std::size_t last_state_nearby = 0;
  std::size_t last_state_bytes = 0;
  StateDeltaMemory delta;  // what a state_delta connection holds
  NearbyEntities nearby;   // the entities in its view, kept between passes
  // When players' entries are resent in the delta stream (by player id).
  std::unordered_map<std::int64_t, EntryPacing> player_entries;
  // When the progress of resource nodes being harvested is resent (by node id).
  std::unordered_map<std::int64_t, EntryPacing> node_entries;
  // Where and when the chunks around the player were last looked at.
  std::optional<ChunkKey> chunks_checked_at;
  std::uint64_t chunks_checked_step = 0;
};

class GameServer : public RuleEvents {
 public:
  static constexpr double STATE_UPDATE_RADIUS = 1536.0;
  static constexpr double STATE_UPDATE_RADIUS_SQ = 2359296.0;
  static constexpr double AUTO_SAVE_INTERVAL = 120.0;
  static constexpr double IDLE_SLEEP_SECONDS = 0.25;
  static constexpr int CHUNK_KEEP_RADIUS = 5;
  static constexpr int MAX_CHUNKS_PER_REQUEST = 64;
  static constexpr double STATS_PERIOD = 5.0;

  // Opens "world.db" in the working directory and builds the world (throws on a
  // database that cannot be used).
  GameServer(asio::io_context& io, ServerCommandLine options, ServerEnvironmentSettings env);
  ~GameServer() override;
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Listens, starts UDP and the simulation loop, and serves until stopped. Sets
  // start_failed() when the TCP or UDP port cannot be used.
  asio::awaitable<void> start();
  // Saves, closes the database, stops UDP. Idempotent.
  void stop();

  bool running() const { return running_; }
  bool start_failed() const { return start_failed_; }
  std::int64_t world_seed() const { return seed_; }
  World& world() { return *world_; }
  EntityManager& entities() { return *entities_; }
  Database& database() { return *database_; }
  ServerMetrics& metrics() { return metrics_; }
  // The metrics in Prometheus text form, as served on the metrics port.
  std::string render_metrics() const;
  const ServerEnvironmentSettings& env() const { return env_; }
  // Local TCP port actually bound (useful when 0 was requested).
  int bound_port() const { return bound_port_; }

  // RuleEvents.
  void inventory_changed(std::int64_t player_id) override { _mark_inventory_dirty(player_id); }
  void send_to_player(std::int64_t player_id, Map message) override;
  void private_line(std::int64_t player_id, std::string_view level, std::string_view key, Map params = {},
                    std::string_view text = {}) override;
  void chunk_changed(const ChunkKey& key) override;
  void save_player(Player& player) override { _save_player(player); }
  double now_seconds() const override;

  // Connections and dispatch.
  asio::awaitable<void> handle_client(asio::ip::tcp::socket socket);
  asio::awaitable<void> handle_message(std::shared_ptr<ClientSession> session, Player* player,
                                       const Map& message);
  void broadcast(const Map& message, const ClientSession* except = nullptr);
  void _send_private_chat_to_writer(ClientSession& session, std::string_view level, std::string_view key,
                                    const Map& params, std::string_view text);
  std::shared_ptr<ClientSession> _writer_for_player_id(std::int64_t player_id) const;

  // Simulation, saving, residency.
  asio::awaitable<void> game_loop();
  void simulation_step(double dt, std::chrono::steady_clock::time_point pass_start);
  void load_chunks_around_players();
  // Starts loading the chunks around one player that are neither loaded nor
  // on the way; answers how many. Unless forced, only when the player changed
  // chunk or a while has passed since the last look.
  int load_chunks_around(ClientSession& session, bool force = false);
  int load_chunks_around(ClientSession& session, const Player& player, bool force);
  asio::awaitable<void> save_world(bool force = false, bool allow_without_players = false);
  // Asks for a commit soon: a save starts now, or right after the running one.
  void request_commit();
  // Runs a save that starts after this call (waiting for a running one first)
  // and answers whether it committed.
  asio::awaitable<bool> commit_now();
  // A connected player's record reaches the database with the next commit,
  // together with everything else changed by then.
  void _save_player(Player& player);
  // Writes a consistent copy of the committed world to backups/ beside the
  // database (after a commit) and prunes old copies; answers the file name, or
  // nothing after a console line on failure.
  asio::awaitable<std::optional<std::string>> backup_world();
  void _cleanup_distant_chunks();

  // Replication.
  // A state pass: the loop half for the receivers of one group (player id
  // modulo `groups`) and those whose inventory changed; nothing when no
  // receiver is due.
  std::shared_ptr<StatePass> prepare_state_updates(int group = 0, int groups = 1);
  // Puts the messages together off the loop and sends them; the loop goes on
  // stepping meanwhile.
  asio::awaitable<void> finish_state_updates(std::shared_ptr<StatePass> pass);
  void send_players_updates();
  void _mark_inventory_dirty(std::int64_t player_id);
  void _send_inventory_update(ClientSession& session, Player& player, bool force = false);
  void flush_inventory_updates();

  // Chunk streaming.
  asio::awaitable<void> handle_chunk_request(std::shared_ptr<ClientSession> session, const Map& message);
  asio::awaitable<void> _ensure_chunks_ready_around_point(double x, double y, int layer_id, int radius = 1);
  // Chunks a suspended handler is about to read: the distant-chunk clean-up after
  // a save keeps them even when no player stands near them (a layer switch reads
  // the other layer's chunks, which no player on this layer needs).
  std::vector<ChunkKey> _pin_chunks_around_point(double x, double y, int layer_id, int radius);
  void _unpin_chunks(const std::vector<ChunkKey>& keys);
  std::multiset<ChunkKey> pinned_chunks_;
  asio::awaitable<std::shared_ptr<Chunk>> await_chunk(int chunk_x, int chunk_y, int layer_id);

  // Runs f on a worker thread and resumes on the loop with its result.
  template <typename F>
  auto on_worker(F f) -> asio::awaitable<decltype(f())>;

 private:
  asio::awaitable<void> accept_loop();
  asio::awaitable<void> run_state_pass(std::shared_ptr<StatePass> pass);
  asio::awaitable<void> handle_chat(ClientSession& session, Player& player, const Map& message);
  asio::awaitable<void> run_chat_command(ClientSession& session, Player& player,
                                         const std::string& command_text);
  void disconnect_cleanup(ClientSession& session, bool save_allowed);
  // Whether this login may play `username`: an unclaimed name with a secret is
  // claimed, a claimed one needs its secret. Answers the refusal's translation
  // key, or an empty text when the login goes on (setting secret_verified).
  asio::awaitable<std::string> check_account(ClientSession& session, const std::string& username,
                                             LoginSecret secret);
  void refuse_login(ClientSession& session, const std::string& username, std::string_view key);
  // Runs f on the secret-hashing thread and resumes on the loop with its result.
  template <typename F>
  auto on_hasher(F f) -> asio::awaitable<decltype(f())>;
  // The stored record of a username: a departed player's record that waits for
  // (or is in) a commit wins over the database row.
  std::optional<StoredPlayer> load_player_record(const std::string& username);
  PlayerRow player_row(const Player& player) const;
  // Copies a save at this instant; `copied` holds entity rows copied in
  // earlier steps (begin/continue_entity_save), finished here.
  std::shared_ptr<PreparedSave> prepare_save(bool force,
                                             std::optional<EntitySaveCursor> copied = std::nullopt);
  void write_save(PreparedSave& save);
  void save_before_shutdown();
  bool may_use_commands(const ClientSession& session) const;
  Map build_player_record(const Player& player) const;
  void apply_udp_moves();
  void send_time_update(ClientSession& session, std::chrono::steady_clock::time_point now);
  void stop_idle_movers(std::chrono::steady_clock::time_point pass_start);
  void log_server_stats(int ticks, double elapsed);

  // Taken first and released last: one server per world folder.
  std::unique_ptr<WorldLock> world_lock_;
  asio::io_context& io_;
  ServerCommandLine options_;
  ServerEnvironmentSettings env_;
  asio::thread_pool workers_{2};
  // Secret digests are slow on purpose; they queue here instead of holding up
  // saves, one thread per core at a lowered priority, behind an admission check.
  asio::thread_pool hasher_{hashing_thread_count()};
  std::shared_ptr<HashQueue> hash_queue_ = std::make_shared<HashQueue>(hashing_thread_count());

  std::unique_ptr<Database> database_;
  std::unique_ptr<DatabaseEntityStore> entity_store_;
  std::unique_ptr<EntityManager> entities_;
  std::unique_ptr<EntityManagerSink> entity_sink_;
  std::unique_ptr<World> world_;
  std::unique_ptr<CollisionManager> collision_;
  std::unique_ptr<GameplayRules> rules_;
  std::int64_t seed_ = 0;
  std::unique_ptr<AccountBook> accounts_;
  std::shared_ptr<PreLoginSlots> prelogin_slots_ = std::make_shared<PreLoginSlots>();
  FailedSecretLimiter failed_secrets_;

  std::optional<asio::ip::tcp::acceptor> acceptor_;
  std::unique_ptr<UdpChannel> udp_;
  int bound_port_ = 0;
  bool running_ = false;
  bool stopping_ = false;
  bool stopped_ = false;
  bool start_failed_ = false;

  // Connected players by player id: the order is the registry's (ids ascending).
  std::map<std::int64_t, std::shared_ptr<ClientSession>> sessions_;
  std::set<std::int64_t> dirty_inventories_;
  std::unordered_map<std::int64_t, std::string> last_inventory_bytes_;
  struct PlayersMemory {
    Signature signature{};
    std::chrono::steady_clock::time_point sent{};
    std::size_t bytes = 0;  // of that datagram
    // A datagram can be lost, and the last change (a player's final standing
    // position) must not wait for the forced resend: after a change the
    // unchanged list goes out this many more times, one per pass.
    int repeats_left = 0;
    // The receiver's own newest applied move when that datagram went out: a
    // move that changes nothing visible (a stop repeated while standing, a
    // walk overtaken by its stop) is still acknowledged at once.
    std::int64_t move_ack = 0;
  };
  std::unordered_map<std::int64_t, PlayersMemory> players_memory_;
  std::int64_t state_seq_ = 0;
  PlayerSnapshots player_snapshots_;      // kept between passes, refreshed by each
  SnapshotEncodings snapshot_encodings_;  // entities' snapshots, encoded (state pass)
  std::uint64_t state_passes_ = 0;
  std::int64_t players_seq_ = 0;

  double tick_duration_ = 1.0 / 60.0;
  double last_save_time_ = 0.0;
  int state_group_ = 0;      // whose turn it is in the state pass
  std::uint64_t steps_ = 0;  // simulation steps run
  double last_players_update_ = 0.0;
  std::chrono::steady_clock::time_point last_chunkflow_log_{};
  bool saving_ = false;
  bool state_pass_encoding_ = false;  // a state pass is being encoded or sent
  bool save_again_ = false;           // a commit was asked for while a save ran
  std::uint64_t saves_started_ = 0;
  std::uint64_t saves_finished_ = 0;
  std::uint64_t last_good_save_ = 0;
  // Records of players who left, by username, until a commit holds them.
  std::map<std::string, PlayerRow> departed_players_;
  std::map<std::string, PlayerRow> committing_players_;  // in the running save
  std::shared_ptr<PreparedSave> inflight_save_;
  std::mutex save_write_mutex_;  // one save writes at a time; shutdown waits for it
  bool backup_running_ = false;

  ServerMetrics metrics_;
  std::unique_ptr<MetricsHttpServer> metrics_http_;
  // Phase times at the last statistics report, to print per-interval figures.
  std::array<double, static_cast<std::size_t>(StepPhase::Count)> reported_phase_seconds_{};
};

namespace detail {
// The callable travels as a coroutine parameter (copied into the frame): a
// capturing coroutine lambda would leave its frame pointing at a destroyed closure.
template <typename R, typename F>
asio::awaitable<R> call_on_executor(F f) {
  co_return f();
}
}  // namespace detail

template <typename F>
auto GameServer::on_worker(F f) -> asio::awaitable<decltype(f())> {
  using R = decltype(f());
  co_return co_await asio::co_spawn(workers_, detail::call_on_executor<R>(std::move(f)), asio::use_awaitable);
}

template <typename F>
auto GameServer::on_hasher(F f) -> asio::awaitable<decltype(f())> {
  using R = decltype(f());
  auto lowered = [f = std::move(f)]() mutable {
    lower_this_thread_priority();
    return f();
  };
  co_return co_await asio::co_spawn(hasher_, detail::call_on_executor<R>(std::move(lowered)),
                                    asio::use_awaitable);
}

}  // namespace morevanth
