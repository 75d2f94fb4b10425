// The server's settings from its environment, read once at start-up, and the
// rules that turn each variable's text into a value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/environment.h"

namespace morevanth {

inline constexpr int DEFAULT_MAX_TICK_CATCHUP_STEPS = 5;
inline constexpr int MAX_TICK_CATCHUP_STEPS_LIMIT = 20;
inline constexpr double MAX_REPLICATION_RATE_HZ = 60.0;
inline constexpr double DEFAULT_STATE_UPDATE_RATE_HZ = 20.0;
inline constexpr double DEFAULT_PLAYERS_UPDATE_RATE_HZ = 60.0;
inline constexpr int DEFAULT_BACKUP_KEEP = 10;
inline constexpr int MAX_BACKUP_KEEP = 1000;

struct ServerEnvironmentSettings {
  std::string world_seed;            // WORLD_SEED; empty when unset
  int udp_port = 0;                  // MOREVANTH_UDP_PORT, else TCP port + 1
  bool no_server_collision = false;  // MOREVANTH_NO_SERVER_COLLISION
  int max_tick_catchup_steps = DEFAULT_MAX_TICK_CATCHUP_STEPS;
  double state_update_rate = DEFAULT_STATE_UPDATE_RATE_HZ;
  double players_update_rate = DEFAULT_PLAYERS_UPDATE_RATE_HZ;
  // The variables' texts as set, for the rates report (nothing when unset).
  std::optional<std::string> state_update_rate_text;
  std::optional<std::string> players_update_rate_text;
  std::vector<std::string> admins;        // MOREVANTH_ADMINS, comma-separated user names
  std::optional<int> metrics_port;        // MOREVANTH_METRICS_PORT; off when unset or unusable
  int backup_keep = DEFAULT_BACKUP_KEEP;  // MOREVANTH_BACKUP_KEEP
  bool require_secret = false;            // MOREVANTH_REQUIRE_SECRET: every name must be claimed

  // The UDP port can be bound only when it is 1 to 65535.
  bool udp_port_valid() const { return udp_port >= 1 && udp_port <= 65535; }
};

// Each rule takes the variable's text, or nothing when it is unset.
int udp_port_from_text(const std::optional<std::string>& text, int tcp_port);
int max_tick_catchup_steps_from_text(const std::optional<std::string>& text);
double state_update_rate_from_text(const std::optional<std::string>& text);
double players_update_rate_from_text(const std::optional<std::string>& text);
std::vector<std::string> admins_from_text(const std::optional<std::string>& text);
std::optional<int> metrics_port_from_text(const std::optional<std::string>& text);
int backup_keep_from_text(const std::optional<std::string>& text);

// Reads every server variable once.
ServerEnvironmentSettings read_environment_settings(
    int tcp_port, const EnvironmentLookup& environment = process_environment());

// MOREVANTH_LOG_CHUNKFLOW, read afresh on every chunk request.
bool chunkflow_logging_enabled(const EnvironmentLookup& environment = process_environment());

// The two "📡 Rates:" start-up lines.
std::vector<std::string> rate_report_lines(const ServerEnvironmentSettings& settings);

// The seed text of a new world: the command line's if non-empty, else
// WORLD_SEED's if non-empty, else "morevanth_" and the Unix time in milliseconds.
std::string choose_new_world_seed_text(const std::optional<std::string>& command_line_seed,
                                       const std::string& environment_seed, long long unix_time_ms);

}  // namespace morevanth
