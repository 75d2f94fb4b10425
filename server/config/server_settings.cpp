/*
 * Turns environment texts into typed settings, so that a missing or malformed variable yields a
 * fallback and not a failed start. read_environment_settings looks up each variable through the
 * given lookup and passes its text to the matching rule; the rules hold no state and can be called
 * alone. Depending on the rule, an out-of-range number is clamped, replaced or refused. The seed
 * choice and the report lines work on values already read.
 */
#include "server/config/server_settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "shared/constants.h"

namespace morevanth {
namespace {

// Clamps before narrowing, because a plain cast could wrap a huge number into a usable port:
// 4294975296 would typically become 8000, while here it becomes 2147483647, which udp_port_valid()
// refuses.
int saturate_to_int(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Positive rates are capped at 60 Hz; zero and negative ones give if_not_positive;
// texts that are not numbers give 60 Hz.
double rate_from_text(const std::optional<std::string>& text, double if_unset, double if_not_positive) {
  if (!text) return if_unset;
  const std::optional<double> rate = parse_real_text(*text);
  if (!rate || std::isnan(*rate)) return MAX_REPLICATION_RATE_HZ;
  // With the state-update defaults, "100" gives 60, "0.5" stays 0.5, and "0" or "-3" gives 20.
  if (*rate <= 0.0) return if_not_positive;
  return std::min(MAX_REPLICATION_RATE_HZ, *rate);
}

}  // namespace

int udp_port_from_text(const std::optional<std::string>& text, int tcp_port) {
  const std::optional<std::int64_t> port = text ? parse_integer_text(*text) : std::nullopt;
  // A TCP port of 65535 yields 65536 here, which udp_port_valid() reports as unusable.
  return port ? saturate_to_int(*port) : tcp_port + 1;
}

int max_tick_catchup_steps_from_text(const std::optional<std::string>& text) {
  const std::optional<std::int64_t> steps = text ? parse_integer_text(*text) : std::nullopt;
  if (!steps) return DEFAULT_MAX_TICK_CATCHUP_STEPS;
  // Text "0" gives 1 and "50" gives 20, so the result stays within 1 to the limit and the cast
  // loses nothing.
  return static_cast<int>(std::clamp<std::int64_t>(*steps, 1, MAX_TICK_CATCHUP_STEPS_LIMIT));
}

double state_update_rate_from_text(const std::optional<std::string>& text) {
  return rate_from_text(text, std::min(MAX_REPLICATION_RATE_HZ, DEFAULT_STATE_UPDATE_RATE_HZ),
                        DEFAULT_STATE_UPDATE_RATE_HZ);
}

double players_update_rate_from_text(const std::optional<std::string>& text) {
  return rate_from_text(text, DEFAULT_PLAYERS_UPDATE_RATE_HZ, DEFAULT_PLAYERS_UPDATE_RATE_HZ);
}

std::vector<std::string> admins_from_text(const std::optional<std::string>& text) {
  std::vector<std::string> names;
  if (!text) return names;
  // The views point into the caller's text, which outlives the loop; only accepted names are
  // copied.
  std::string_view rest = *text;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = trim_blanks(rest.substr(0, comma));
    // Skips empty entries and repeats, keeping first-seen order: "ann,bob,,ann" gives ann, bob.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    // Without a further comma, find gave npos and substr already took the whole rest, so this was
    // the last name.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

std::optional<int> metrics_port_from_text(const std::optional<std::string>& text) {
  const std::optional<std::int64_t> port = text ? parse_integer_text(*text) : std::nullopt;
  // An out-of-range port switches the setting off and is not clamped, since a clamped one would
  // name a port nobody asked for.
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  return static_cast<int>(*port);
}

int backup_keep_from_text(const std::optional<std::string>& text) {
  const std::optional<std::int64_t> keep = text ? parse_integer_text(*text) : std::nullopt;
  if (!keep) return DEFAULT_BACKUP_KEEP;
  return static_cast<int>(std::clamp<std::int64_t>(*keep, 1, MAX_BACKUP_KEEP));
}

ServerEnvironmentSettings read_environment_settings(int tcp_port, const EnvironmentLookup& environment) {
  ServerEnvironmentSettings settings;
  settings.world_seed = environment("WORLD_SEED").value_or("");
  settings.udp_port = udp_port_from_text(environment("MOREVANTH_UDP_PORT"), tcp_port);
  settings.no_server_collision = switch_enabled(environment("MOREVANTH_NO_SERVER_COLLISION"));
  settings.max_tick_catchup_steps = max_tick_catchup_steps_from_text(environment("MAX_TICK_CATCHUP_STEPS"));
  // The text is kept beside the rate derived from it, so the report can show both "100" as set and
  // 60.0 as used.
  settings.state_update_rate_text = environment("STATE_UPDATE_RATE");
  settings.state_update_rate = state_update_rate_from_text(settings.state_update_rate_text);
  settings.players_update_rate_text = environment("PLAYERS_UPDATE_RATE");
  settings.players_update_rate = players_update_rate_from_text(settings.players_update_rate_text);
  settings.admins = admins_from_text(environment("MOREVANTH_ADMINS"));
  settings.metrics_port = metrics_port_from_text(environment("MOREVANTH_METRICS_PORT"));
  settings.backup_keep = backup_keep_from_text(environment("MOREVANTH_BACKUP_KEEP"));
  settings.require_secret = switch_enabled(environment("MOREVANTH_REQUIRE_SECRET"));
  return settings;
}

bool chunkflow_logging_enabled(const EnvironmentLookup& environment) {
  return switch_enabled(environment("MOREVANTH_LOG_CHUNKFLOW"));
}

std::vector<std::string> rate_report_lines(const ServerEnvironmentSettings& settings) {
  return {
      fmt::format("📡 Rates: sim_tick={:.1f}Hz, state_update={:.1f}Hz (STATE_UPDATE_RATE={})",
                  static_cast<double>(TICK_RATE), settings.state_update_rate,
                  settings.state_update_rate_text.value_or("default")),
      fmt::format("📡 Rates: players_update={:.1f}Hz (PLAYERS_UPDATE_RATE={})", settings.players_update_rate,
                  settings.players_update_rate_text.value_or("default")),
  };
}

std::string choose_new_world_seed_text(const std::optional<std::string>& command_line_seed,
                                       const std::string& environment_seed, long long unix_time_ms) {
  if (command_line_seed && !command_line_seed->empty()) return *command_line_seed;
  if (!environment_seed.empty()) return environment_seed;
  return "morevanth_" + std::to_string(unix_time_ms);
}

}  // namespace morevanth
