// bots: N headless players in one process, for load measurements.
//   bots -n 100 --spread areas -d 60 --port 5555 --metrics-port 9100 --server-pid 1234
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>

#include "shared/console.h"
#include "tools/bots/player_placement.h"
#include "tools/bots/swarm.h"
#include "tools/bots/swarm_report.h"

using namespace morevanth;
using namespace morevanth::bots;

// Reads the command line into one SwarmOptions and then takes one of two paths. With --place-into
// it derives the bots' names and area centres from those options, saves one player per name into a
// world file and returns without contacting a server. Otherwise run_swarm blocks for the whole
// run, and its report is summarized and printed, followed by this process's own CPU time.
// Placement and load run find each other only through equal options, so both need the same --bots,
// --prefix, --spread, --area and --spacing.
int main(int argc, char** argv) {
  SwarmOptions o;
  CLI::App app{"Headless load bots for the MOREVANTH server"};
  app.add_option("-n,--bots", o.bots, "Number of bots")->check(CLI::Range(1, 2000));
  app.add_option("-d,--duration", o.duration_s, "Measurement window in seconds")->check(CLI::PositiveNumber);
  app.add_option("--area", o.area_px, "Side of the square each bot walks in, px")->check(CLI::PositiveNumber);
  // The option's text is looked up here and replaced by the enum value. Case is ignored, so
  // "Areas" works too, and a word outside the map is a parse error.
  const std::map<std::string, Spread> spreads{{"crowd", Spread::Crowd}, {"areas", Spread::Areas}};
  app.add_option("--spread", o.spread, "crowd: one area for all; areas: one area per bot, out of sight")
      ->transform(CLI::CheckedTransformer(spreads, CLI::ignore_case));
  app.add_option("--spacing", o.spacing_px,
                 "Distance between area centres with --spread areas (0: automatic)");
  app.add_option("--host", o.host, "Server host");
  app.add_option("-p,--port", o.port, "Server TCP port")->check(CLI::Range(1, 65535));
  app.add_option("--prefix", o.name_prefix, "Name prefix (names are prefix + index)");
  app.add_option("--warmup-max", o.warmup_max_s, "Longest walk to the areas before measuring, s");
  app.add_option("--settle", o.settle_s, "Pause between arrival and measuring, s");
  app.add_option("--login-gap", o.login_gap_ms, "Milliseconds between two logins");
  app.add_option("--chat-text", o.chat_text, "What the bots say instead of a check-in line (e.g. \"/time 0\")");
  app.add_option("--chat-interval", o.chat_interval_s,
                 "Mean seconds between chat lines of one bot (0: none)");
  // The leading "!" makes a negative flag: giving --no-harvest stores false, leaving it out keeps
  // the default true.
  app.add_flag("!--no-harvest", o.harvest, "Do not harvest");
  app.add_flag("!--no-secrets", o.secrets,
               "Log in without secrets (names stay unclaimed; no hashing at login)");
  app.add_flag("!--no-features", o.features,
               "Log in without wire features: state_update and full players_update, as older clients get");
  app.add_option("--metrics-port", o.metrics_port, "Scrape the server's metrics endpoint on this port");
  app.add_option("--server-pid", o.server_pid, "Read the server's memory and CPU from /proc");
  app.add_option("--seed", o.seed, "Random seed of the walks");
  app.add_flag("-v,--verbose", o.verbose, "Print every bot's connection lines");
  std::string place_into;
  std::string world_seed = "load";
  app.add_option("--place-into", place_into,
                 "Only write each bot's saved player at a standable spot of its area into this new "
                 "world file, then exit (start the server on that file afterwards)");
  app.add_option("--world-seed", world_seed, "World seed text for --place-into");
  // The macro returns from main on a parse error and on --help, so nothing below runs with
  // unchecked options.
  CLI11_PARSE(app, argc, argv);

  if (!place_into.empty()) {
    std::vector<std::string> names;
    for (int i = 0; i < o.bots; ++i) names.push_back(fmt::format("{}{}", o.name_prefix, i));
    // The search radius is half the side of the square, 400 px for the default 800, so a chosen
    // spot does not leave the bot's own area.
    const Placement placement =
        place_players(place_into, world_seed, names, area_centres(o), o.area_px / 2.0);
    if (!placement.error.empty()) {
      fmt::print(stderr, "❌ {}\n", placement.error);
      return 1;
    }
    const auto& placed = placement.players;
    // A player on a dry tile near water and one left at its unwalkable centre both carry false, so
    // the count can be below the number placed.
    const auto clear =
        std::count_if(placed.begin(), placed.end(), [](const PlacedPlayer& p) { return p.clear_of_water; });
    console_print(
        fmt::format("📍 Placed {} players in {} ({} clear of water)", placed.size(), place_into, clear));
    return 0;
  }

  const SwarmReport report = run_swarm(o);
  const SwarmSummary summary = summarize(report);
  for (const std::string& line : report_lines(report, summary)) console_print(line);
  // RUSAGE_SELF sums all threads of the process since its start, so the bots' receive threads are
  // included.
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  console_print(fmt::format("   Bots process CPU: {:.1f} s user, {:.1f} s system",
                            usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
                            usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6));
  // One missing bot is enough for a failing exit code: 99 connected of 100 gives 1.
  return summary.connected == summary.bots ? 0 : 1;
}
