/*
 * Drives a whole load run on one event loop. run_swarm creates the bots, the phase and the
 * sampler, starts the supervise coroutine and blocks in io.run(). supervise launches the bots one
 * after another, then moves the phase from Connecting through Warmup and Measuring to Stopping,
 * opening and closing the bots' measurement windows on the way. area_centres gives the same result
 * for the same options, which lets bots be placed in a world file beforehand and still match their
 * areas.
 */
#include "tools/bots/swarm.h"

#include <fmt/core.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cmath>
#include <memory>

#include "shared/console.h"

namespace morevanth::bots {

namespace {

// Players farther apart than this do not see each other.
constexpr double REPLICATION_RADIUS = 1536.0;
constexpr auto CONNECT_PHASE_LIMIT = std::chrono::seconds(60);
constexpr auto POLL = std::chrono::milliseconds(100);

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Suspends only the calling coroutine, so the bots keep running on the same thread. The redirected
// error code keeps a cancelled timer from throwing.
asio::awaitable<void> pause(Clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  std::error_code ec;
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// The references point at locals of run_swarm, which stay alive because it remains in io.run()
// until supervise has ended. The struct itself is passed by value and so lives in the coroutine's
// frame.
struct Run {
  const SwarmOptions& options;
  std::vector<std::unique_ptr<Bot>>& bots;
  Phase& phase;
  SwarmReport& report;
  ServerSampler& sampler;
};

asio::awaitable<void> supervise(Run run) {
  const auto ex = co_await asio::this_coro::executor;
  const auto login_gap =
      std::chrono::microseconds(static_cast<std::int64_t>(run.options.login_gap_ms * 1000));
  const auto started = Clock::now();
  for (auto& bot : run.bots) {
    // Detached, so the loop does not wait for this login to complete; the gap only spaces the
    // starts and logins may overlap.
    asio::co_spawn(ex, bot->run(run.phase), asio::detached);
    co_await pause(login_gap);
  }
  // The limit runs from the first login and includes the gaps: 2000 bots at 20 ms already use 40
  // of the 60 seconds. After it the run goes on with the bots that are connected.
  while (
      Clock::now() - started < CONNECT_PHASE_LIMIT &&
      !std::all_of(run.bots.begin(), run.bots.end(), [](const auto& b) { return b->connect_finished(); })) {
    co_await pause(POLL);
  }
  run.report.connect_phase_s = seconds_since(started);
  const auto connected =
      std::count_if(run.bots.begin(), run.bots.end(), [](const auto& b) { return b->connected(); });
  console_print(fmt::format("🤖 {} of {} bots connected in {:.1f} s", connected, run.bots.size(),
                            run.report.connect_phase_s));

  run.phase = Phase::Warmup;
  const auto warmup_start = Clock::now();
  const auto warmup_limit = std::chrono::duration<double>(run.options.warmup_max_s);
  auto all_arrived = [&] {
    // A bot without a connection counts as arrived, otherwise one failed login would hold the
    // warm-up until its limit.
    return std::all_of(run.bots.begin(), run.bots.end(),
                       [](const auto& b) { return !b->connected() || b->arrived(); });
  };
  auto last_note = warmup_start;
  while (Clock::now() - warmup_start < warmup_limit && !all_arrived()) {
    co_await pause(POLL);
    if (Clock::now() - last_note >= std::chrono::seconds(10)) {
      last_note = Clock::now();
      const auto arrived =
          std::count_if(run.bots.begin(), run.bots.end(), [](const auto& b) { return b->arrived(); });
      console_print(fmt::format("🚶 {} of {} bots in their areas after {:.0f} s", arrived, run.bots.size(),
                                seconds_since(warmup_start)));
    }
  }
  co_await pause(std::chrono::milliseconds(static_cast<std::int64_t>(run.options.settle_s * 1000)));
  run.report.warmup_s = seconds_since(warmup_start);

  console_print(fmt::format("📏 Measuring for {:.0f} s", run.options.duration_s));
  // There is no suspension between the phase change and the last begin_window(), so no other
  // coroutine of this loop runs while only some windows are open.
  run.phase = Phase::Measuring;
  for (auto& bot : run.bots) bot->begin_window();
  run.sampler.start();
  // Taken after the sampler's baseline, so the time of that blocking scrape is not part of
  // window_s.
  const auto window_start = Clock::now();
  co_await pause(std::chrono::milliseconds(static_cast<std::int64_t>(run.options.duration_s * 1000)));
  // The windows are closed and timed before the sampler stops, because stop() blocks the loop for
  // a join and a last scrape.
  for (auto& bot : run.bots) bot->end_window();
  run.report.window_s = seconds_since(window_start);
  run.report.server = run.sampler.stop();
  run.phase = Phase::Stopping;
}

}  // namespace

std::vector<Vec2> area_centres(const SwarmOptions& options) {
  const int n = std::max(options.bots, 0);
  std::vector<Vec2> centres(static_cast<std::size_t>(n));
  if (options.spread == Spread::Crowd) return centres;
  // The defaults give 800 + 1536 + 128 = 2464 px. Two bots on the facing edges of neighbouring
  // squares are then still 2464 - 800 = 1664 px apart, beyond the 1536 at which they would see
  // each other.
  const double spacing =
      options.spacing_px > 0 ? options.spacing_px : options.area_px + REPLICATION_RADIUS + 128.0;
  // A square grid centred on the origin, filled nearest cells first so that
  // few bots have a long walk.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  std::vector<Vec2> cells;
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      // Subtracting half the span centres the grid: side 3 gives factors -1, 0, 1 and side 4 gives
      // -1.5, -0.5, 0.5, 1.5.
      cells.push_back({(i - (side - 1) / 2.0) * spacing, (j - (side - 1) / 2.0) * spacing});
    }
  }
  // Squared distances order the same as real ones. Many cells tie, and the stable sort keeps ties
  // in grid order, so bot i gets the same centre each time.
  std::stable_sort(cells.begin(), cells.end(), [](const Vec2& a, const Vec2& b) {
    return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y;
  });
  std::copy_n(cells.begin(), n, centres.begin());
  return centres;
}

SwarmReport run_swarm(const SwarmOptions& options) {
  SwarmReport report;
  report.options = options;
  asio::io_context io(1);
  const auto centres = area_centres(options);
  std::vector<std::unique_ptr<Bot>> bots;
  for (int i = 0; i < options.bots; ++i) {
    // Each bot gets a seed of its own: with seed 1, bot 0 has 1000003 and bot 1 has 1000004. The
    // multiplier is far above the 2000 bots main allows, so the ranges of neighbouring run seeds
    // do not overlap.
    bots.push_back(std::make_unique<Bot>(i, report.options, centres[static_cast<std::size_t>(i)],
                                         options.seed * 1000003ULL + static_cast<std::uint64_t>(i)));
  }
  Phase phase = Phase::Connecting;
  ServerSampler sampler(options.host, options.metrics_port, options.server_pid);
  asio::co_spawn(io, supervise(Run{report.options, bots, phase, report, sampler}), asio::detached);
  // Returns once every bot has disconnected and its loops have ended.
  io.run();
  // Collected after the loop has ended and in index order, so entry i of the report belongs to bot
  // i.
  for (const auto& bot : bots) report.bots.push_back(bot->result());
  return report;
}

}  // namespace morevanth::bots
