// The fixed-step simulation loop, autosave and chunk residency.
#include <fmt/core.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <cmath>

#include "server/game/game_server.h"
#include "server/game/gameplay_rules.h"
#include "server/game/metrics_text.h"
#include "server/game/server_log.h"
#include "server/world/chunk_key.h"
#include "shared/constants.h"
#include "shared/geometry.h"
#include "shared/inventory.h"

namespace morevanth {

namespace {

using Clock = std::chrono::steady_clock;
// The most real time, in seconds, that one pass may add to the simulation. After a stall of 2
// seconds only 0.25 is made up and the rest is dropped.
constexpr double MAX_PASS_SECONDS = 0.25;
// Seconds a player keeps moving without fresh input before stop_idle_movers halts it.
constexpr double MOVEMENT_TIMEOUT = 0.25;
// Keeps a wait between passes even when a whole step is already owed, so other work on the
// executor gets a turn.
constexpr double MIN_SLEEP = 0.001;
// Steps before the neighbours of a player who stays in one chunk are looked at again.
constexpr std::uint64_t CHUNK_RECHECK_STEPS = 30;

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Counts from the steady clock's own epoch, so results compare only with each other and not with
// now_seconds().
double steady_seconds(Clock::time_point t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// A cancelled wait just ends early: the error goes into ec and is dropped instead of being thrown
// into the caller.
asio::awaitable<void> sleep_for(double seconds) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  timer.expires_after(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
  std::error_code ec;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// Runs one phase of the step, timing it; a failing phase is reported and the step goes on.
template <typename F>
void run_phase(ServerMetrics& metrics, StepPhase phase, F&& f) {
  const auto start = Clock::now();
  try {
    f();
  } catch (const std::exception& e) {
    console_print(fmt::format("⚠️ Error in {} step: {}", step_phase_name(phase), e.what()));
  }
  // Placed after the catch, so a phase that failed has its time recorded as well.
  metrics.record_phase(phase, seconds_between(start, Clock::now()));
}

// Calls f(session, player) for each session whose player is in the registry,
// in id order. Both maps are ordered by player id: one walk along each costs
// less than a hash lookup and a type check per session, every step.
template <typename F>
void for_each_session_player(const std::map<std::int64_t, std::shared_ptr<ClientSession>>& sessions,
                             const std::map<std::int64_t, Player*>& players, F&& f) {
  // This iterator only moves forward. With sessions 2, 5, 9 and players 2, 3, 9, f runs for 2; for
  // 5 the walk passes 3 and stops at 9 without a call; then 9 matches. It relies on f not erasing
  // from either map.
  auto p = players.begin();
  for (const auto& [id, session] : sessions) {
    while (p != players.end() && p->first < id) ++p;
    // The remaining sessions have higher ids still, so none of them can match.
    if (p == players.end()) return;
    if (p->first == id) f(*session, *p->second);
  }
}

}  // namespace

void GameServer::apply_udp_moves() {
  if (!udp_) return;
  auto inputs = udp_->take_inputs();
  for (auto& [player_id, input] : inputs) {
    Player* player = entities_->get_as<Player>(player_id);
    // Input may arrive for a player who has since left the registry; it is dropped.
    if (player == nullptr) continue;
    // A dead or digging player is held still and the input is discarded whole: facing, move time
    // and sequence number keep their earlier values.
    if (player->is_dead || player->digging_hole_id.has_value()) {
      player->vx = 0.0;
      player->vy = 0.0;
      continue;
    }
    auto [vx, vy] = normalize_move_velocity(input.vx, input.vy);
    player->vx = vx;
    player->vy = vy;
    // A zero velocity leaves the facing as it was, so a player who stops keeps looking the way it
    // went.
    if (vx != 0.0 || vy != 0.0) player->facing_direction = std::string(direction_from_velocity(vx, vy));
    // The time of arrival, not of this step, so the idle timeout measures the real gap between
    // inputs.
    player->last_move_time = steady_seconds(input.received);
    // Zero counts as no sequence number and must not overwrite the last real one.
    if (input.move_seq != 0) player->last_move_seq = input.move_seq;
  }
}

// Ends the movement of players whose input has dried up; otherwise the last velocity would carry
// them on. It runs after apply_udp_moves, so input taken in this step counts. For input received
// at 10.00 s, a pass starting at 10.20 lets the player go on and one at 10.26 stops it.
void GameServer::stop_idle_movers(Clock::time_point pass_start) {
  const double start = steady_seconds(pass_start);
  for_each_session_player(sessions_, entities_->players(), [&](ClientSession&, Player& player) {
    // Without a recorded move time there is nothing to measure from, so the velocity is left
    // alone.
    if (!player.last_move_time) return;
    if ((player.vx != 0.0 || player.vy != 0.0) && start - *player.last_move_time > MOVEMENT_TIMEOUT) {
      player.vx = 0.0;
      player.vy = 0.0;
    }
  });
}

// Runs detached from game_loop, which never awaits it, so a standard exception has to be reported
// here.
asio::awaitable<void> GameServer::run_state_pass(std::shared_ptr<StatePass> pass) {
  try {
    auto finishing = finish_state_updates(std::move(pass));
    co_await std::move(finishing);
  } catch (const std::exception& e) {
    console_print(std::string("⚠️ Error in state_update step: ") + e.what());
  }
  // Cleared after success and after a reported failure alike. Were it left set, game_loop would
  // prepare no further state pass.
  state_pass_encoding_ = false;
}

// Real time is collected in the accumulator and spent in steps of tick_duration_, so the
// simulation always advances by the same dt. If a tick were 0.05 s, 0.12 s collected would run two
// steps, leave 0.02 and sleep for 0.03.
asio::awaitable<void> GameServer::game_loop() {
  log_category(DiagnosticCategory::Init, "🎮 Game loop started");
  const int catchup_limit = env_.max_tick_catchup_steps;
  // Receivers are served in groups, one group per step, so that each is
  // served once per state period and no step carries the whole pass.
  const int state_groups = std::max(1, static_cast<int>(std::lround(TICK_RATE / env_.state_update_rate)));
  const double players_period = 1.0 / env_.players_update_rate;
  double accumulator = 0.0;
  int ticks_since_report = 0;
  auto previous = Clock::now();
  double last_report = now_seconds();
  last_save_time_ = now_seconds();

  while (running_) {
    const auto pass_start = Clock::now();
    double elapsed = std::clamp(seconds_between(previous, pass_start), 0.0, MAX_PASS_SECONDS);
    previous = pass_start;
    // Read once per pass: all catch-up steps of the pass compare their timers with this same
    // instant.
    const double wall_now = now_seconds();

    // With nobody connected nothing is simulated. The timers move along with the clock, so the
    // first pass with a player finds no backlog of steps and no save or report already due.
    if (sessions_.empty()) {
      accumulator = 0.0;
      ticks_since_report = 0;
      last_save_time_ = wall_now;
      last_report = wall_now;
      co_await sleep_for(std::max(IDLE_SLEEP_SECONDS, tick_duration_));
      continue;
    }

    accumulator += elapsed;
    int steps = 0;
    bool players_sent = false;
    // The running flag is tested again between steps, so a shutdown need not wait for the
    // remaining catch-up.
    while (accumulator >= tick_duration_ && steps < catchup_limit && running_) {
      const auto tick_start = Clock::now();
      simulation_step(tick_duration_, pass_start);
      if (wall_now - last_players_update_ >= players_period && !players_sent) {
        run_phase(metrics_, StepPhase::PlayersUpdate, [&] { send_players_updates(); });
        last_players_update_ = wall_now;
        players_sent = true;
      }
      // The step builds the pass and goes on; a worker puts the messages
      // together and the loop sends them when ready. One pass at a time keeps
      // state_seq in order (a group whose turn comes meanwhile waits a step).
      if (!state_pass_encoding_) {
        const auto t0 = Clock::now();
        try {
          std::shared_ptr<StatePass> pass = prepare_state_updates(state_group_, state_groups);
          // The turn moves on even if the group yielded no pass. If preparing throws, this line is
          // skipped and the same group is tried again.
          state_group_ = (state_group_ + 1) % state_groups;
          if (pass) {
            // Set before the post, since the coroutine starts only later and a further catch-up
            // step in this pass would otherwise prepare a second pass.
            state_pass_encoding_ = true;
            // Started after the step: handing the pass to a worker wakes a
            // thread, which must not take this core from the step.
            asio::post(io_, [this, pass = std::move(pass)]() mutable {
              asio::co_spawn(io_, run_state_pass(std::move(pass)), asio::detached);
            });
          }
        } catch (const std::exception& e) {
          console_print(std::string("⚠️ Error in state_update step: ") + e.what());
        }
        metrics_.record_phase(StepPhase::StateUpdate, seconds_between(t0, Clock::now()));
      }
      run_phase(metrics_, StepPhase::InventoryFlush, [&] { flush_inventory_updates(); });
      accumulator -= tick_duration_;
      ++steps;
      ++ticks_since_report;
      metrics_.record_tick(seconds_between(tick_start, Clock::now()));
      // Comes after the tick has been recorded, so flushing is not part of the measured tick time.
      if (udp_) udp_->flush_sends();

      if (wall_now - last_report >= STATS_PERIOD) {
        log_server_stats(ticks_since_report, wall_now - last_report);
        ticks_since_report = 0;
        last_report = wall_now;
      }
      if (wall_now - last_save_time_ >= AUTO_SAVE_INTERVAL) {
        // Stamped before the save begins, so later steps do not start another while the interval
        // runs. The save is spawned detached and the loop goes on without it.
        last_save_time_ = wall_now;
        asio::co_spawn(io_, save_world(false, false), asio::detached);
      }
    }
    // When the catch-up limit is hit, the debt is cut to one step so that it cannot grow pass
    // after pass. With a limit of 3, a tick of 0.05 and 0.25 collected, three steps leave about
    // 0.10, which becomes 0.05.
    if (steps >= catchup_limit && accumulator >= tick_duration_) accumulator = tick_duration_;
    co_await sleep_for(std::max(MIN_SLEEP, tick_duration_ - accumulator));
  }
}

// The order matters: fresh input sets velocities before the entities are updated, and collisions
// are corrected after that. Each phase has its own guard, so one that throws loses only the rest
// of its own work; deaths, for instance, are skipped if environment throws.
void GameServer::simulation_step(double dt, Clock::time_point pass_start) {
  // Serves as the clock for the chunk recheck in load_chunks_around.
  ++steps_;
  run_phase(metrics_, StepPhase::Movement, [&] {
    apply_udp_moves();
    stop_idle_movers(pass_start);
  });
  run_phase(metrics_, StepPhase::Entities, [&] {
    entities_->update(dt);
    world_->update_time(dt);
  });
  run_phase(metrics_, StepPhase::Collision, [&] { rules_->collision_correction(dt); });
  run_phase(metrics_, StepPhase::Harvest, [&] { rules_->harvesting(dt); });
  run_phase(metrics_, StepPhase::Environment, [&] {
    rules_->environment(dt);
    rules_->deaths();
  });
  run_phase(metrics_, StepPhase::Drilling, [&] { rules_->drilling(dt); });
  run_phase(metrics_, StepPhase::Smelting, [&] { rules_->smelting(dt); });
  run_phase(metrics_, StepPhase::Holes, [&] { rules_->holes(dt); });
  run_phase(metrics_, StepPhase::ChunkLoading, [&] { load_chunks_around_players(); });
}

// Finds the session's player first and reports 0 chunks started if there is none. The per-step
// walk already has the player and calls the other overload directly.
int GameServer::load_chunks_around(ClientSession& session, bool force) {
  const Player* player = entities_->get_as<Player>(session.player_id);
  return player == nullptr ? 0 : load_chunks_around(session, *player, force);
}

int GameServer::load_chunks_around(ClientSession& session, const Player& player, bool force) {
  // Floor, not truncation, keeps negative positions in the right chunk: with chunks of 1000
  // pixels, x = -10 belongs to chunk -1, while truncation would give 0.
  const int cx = static_cast<int>(std::floor(player.x / CHUNK_PIXELS));
  const int cy = static_cast<int>(std::floor(player.y / CHUNK_PIXELS));
  // A player who stays in its chunk has its neighbours loaded or on the way;
  // they are looked at again now and then, in case a load failed.
  const ChunkKey at{player.layer_id, cx, cy};
  // Skips the neighbour search unless it is forced, the chunk or layer changed, or enough steps
  // have passed. A player checked at step 100 who stays put is checked again at step 130.
  if (!force && session.chunks_checked_at == at && steps_ - session.chunks_checked_step < CHUNK_RECHECK_STEPS)
    return 0;
  session.chunks_checked_at = at;
  session.chunks_checked_step = steps_;
  int started = 0;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      const ChunkKey key{player.layer_id, cx + dx, cy + dy};
      // Chunks present or already being generated are passed over, so the result counts only loads
      // begun by this call, from 0 to 9.
      if (world_->find_chunk(key.chunk_x, key.chunk_y, key.layer_id) != nullptr || world_->is_generating(key))
        continue;
      // The callback drops both chunk and error because nothing waits here; later checks look for
      // the chunk in the world instead.
      world_->get_chunk_async(key.chunk_x, key.chunk_y, key.layer_id,
                              [](std::shared_ptr<Chunk>, std::exception_ptr) {});
      ++started;
    }
  }
  return started;
}

void GameServer::load_chunks_around_players() {
  int started = 0;
  for_each_session_player(sessions_, entities_->players(), [&](ClientSession& session, const Player& player) {
    started += load_chunks_around(session, player, false);
  });
  if (started > 0) {
    log_category(DiagnosticCategory::Chunks,
                 fmt::format("🔄 Started loading {} chunks in background", started));
  }
}

void GameServer::_cleanup_distant_chunks() {
  // Without this return the needed set would hold only the pins, and everything else would be
  // unloaded as soon as the last player left.
  if (sessions_.empty()) return;
  // A set, since the squares of players close together overlap. Each player adds a square with
  // sides of twice the radius plus one, so a radius of 3 would give 49 keys.
  std::set<ChunkKey> needed;
  for (auto& [id, session] : sessions_) {
    const Player* p = entities_->get_as<Player>(id);
    if (p == nullptr) continue;
    const int cx = static_cast<int>(std::floor(p->x / CHUNK_PIXELS));
    const int cy = static_cast<int>(std::floor(p->y / CHUNK_PIXELS));
    for (int dx = -CHUNK_KEEP_RADIUS; dx <= CHUNK_KEEP_RADIUS; ++dx) {
      for (int dy = -CHUNK_KEEP_RADIUS; dy <= CHUNK_KEEP_RADIUS; ++dy)
        needed.insert(ChunkKey{p->layer_id, cx + dx, cy + dy});
    }
  }
  // Pins protect chunks that a coroutine is waiting for away from the players, as the layer
  // command does.
  needed.insert(pinned_chunks_.begin(), pinned_chunks_.end());
  // The predicate answers true for a chunk that must stay.
  const int removed = world_->unload_chunks([&](const ChunkKey& key) { return needed.count(key) != 0; });
  if (removed > 0) {
    log_category(DiagnosticCategory::Chunks,
                 fmt::format("🧹 Unloaded {} distant chunks from memory (keeping {} near players)", removed,
                             needed.size()));
  }
}

// The snapshot holds the recorded measurements; the counts of players, entities and chunks are
// filled in from the live state at the moment of the call.
std::string GameServer::render_metrics() const {
  MetricsSnapshot snapshot = snapshot_metrics(metrics_);
  snapshot.players = sessions_.size();
  snapshot.entities = entities_->entity_count();
  snapshot.loaded_chunks = world_->loaded_count();
  snapshot.generating_chunks = world_->generating_count();
  return render_prometheus(snapshot);
}

// The interval is closed before the check whether statistics are shown. With printing off, the
// summary and the phase baselines still move on, so the first report after switching it on covers
// one interval and not all the time before.
void GameServer::log_server_stats(int ticks, double elapsed) {
  const TickSummary summary = metrics_.take_interval();
  std::array<double, static_cast<std::size_t>(StepPhase::Count)> phase_ms{};
  for (std::size_t i = 0; i < phase_ms.size(); ++i) {
    const double total = metrics_.phase_seconds(static_cast<StepPhase>(i));
    // Phase times are running totals, so the interval is the difference from the last report: a
    // total of 12.5 s after 12.3 s gives 200 ms.
    phase_ms[i] = (total - reported_phase_seconds_[i]) * 1000.0;
    reported_phase_seconds_[i] = total;
  }
  if (!diagnostic_enabled(DiagnosticCategory::Stats)) return;
  // This count walks the whole registry, so it comes after the return above and costs nothing
  // while statistics are off.
  std::size_t statics = 0;
  entities_->for_each_entity([&](const Entity& e) {
    if (e.entity_type == ENTITY_TYPES::ITEM || e.entity_type == ENTITY_TYPES::RESOURCE) ++statics;
  });
  console_print("");
  console_print("📊 Server Stats:");
  // 300 ticks in 10 seconds print as 30.0; the test on elapsed avoids a division by zero.
  console_print(
      fmt::format("   Tick Rate: {:.1f} TPS (target: {})", elapsed > 0 ? ticks / elapsed : 0.0, TICK_RATE));
  console_print(fmt::format("   Tick time: mean {:.2f}ms, p99 {:.2f}ms, max {:.2f}ms", summary.mean_ms,
                            summary.p99_ms, summary.max_ms));
  std::string phases = "   Phases (ms in interval):";
  for (std::size_t i = 0; i < phase_ms.size(); ++i)
    phases += fmt::format(" {} {:.1f}", step_phase_name(static_cast<StepPhase>(i)), phase_ms[i]);
  console_print(phases);
  std::string streams = "   Bytes sent (total):";
  for (std::size_t i = 0; i < static_cast<std::size_t>(Stream::Count); ++i)
    streams +=
        fmt::format(" {} {}", stream_name(static_cast<Stream>(i)), metrics_.bytes(static_cast<Stream>(i)));
  console_print(streams);
  if (metrics_.autosaves() > 0)
    console_print(fmt::format("   Last autosave: {:.3f}s", metrics_.last_autosave_seconds()));
  console_print(fmt::format("   Players: {}", sessions_.size()));
  console_print(fmt::format("   Entities: {} | Chunks loaded: {} | generating: {}", entities_->entity_count(),
                            world_->loaded_count(), world_->generating_count()));
  console_print(fmt::format("   Ticked: {} | Static: {} | Players: {} | Grid cells: {}",
                            entities_->ticked_count(), statics, entities_->players().size(),
                            entities_->grid_cell_count()));
  for (auto& [id, session] : sessions_) {
    const Player* p = entities_->get_as<Player>(id);
    if (p == nullptr) continue;
    std::string line = fmt::format("   - {} at ({:.0f}, {:.0f})", p->username, p->x, p->y);
    // The state figures are left out for a session whose last recorded state size is zero.
    if (session->last_state_bytes > 0) {
      line += fmt::format(" | last state: {} entities, {} nearby, {} bytes", session->last_state_entities,
                          session->last_state_nearby, session->last_state_bytes);
    }
    console_print(line);
  }
}

}  // namespace morevanth
