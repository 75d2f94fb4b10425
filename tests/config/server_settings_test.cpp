/*
 * Checks how text from environment variables becomes server settings. Each converter takes an
 * optional text, so unset and empty can be told apart, and bad input leads to a default or a
 * limit, not an error. The later tests read all settings together through a lookup built on a map,
 * which leaves the real process environment alone, and check the report lines and the choice of
 * seed for a new world.
 */
#include "server/config/server_settings.h"

#include <gtest/gtest.h>

namespace morevanth {
namespace {

using Text = std::optional<std::string>;

TEST(ServerSettings, MaxTickCatchupSteps) {
  // Whole numbers are clamped to 1..20, and anything else gives 5. The last text overflows a
  // 64-bit integer but is still a number, so it gives 20 and not the default.
  const std::pair<Text, int> cases[] = {
      {std::nullopt, 5}, {"0", 1},   {"50", 20}, {"x", 5},   {"", 5},    {"-2", 1},
      {"1", 1},          {"20", 20}, {"21", 20}, {" 7 ", 7}, {"3.5", 5}, {"99999999999999999999", 20}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(max_tick_catchup_steps_from_text(text), expected) << text.value_or("<unset>");
  }
}

TEST(ServerSettings, StateUpdateRate) {
  // Two fallbacks apply: unset, zero and negative give 20, while text that is not a usable number
  // gives 60. Values above 60 are cut to 60, but small positive ones such as 0.001 are kept.
  const std::pair<Text, double> cases[] = {{std::nullopt, 20}, {"100", 60}, {"10", 10},     {"-3", 20},
                                           {"abc", 60},        {"0", 20},   {"12.5", 12.5}, {"60", 60},
                                           {"", 60},           {"nan", 60}, {"inf", 60},    {"1e-3", 0.001}};
  for (const auto& [text, expected] : cases) {
    EXPECT_DOUBLE_EQ(state_update_rate_from_text(text), expected) << text.value_or("<unset>");
  }
}

TEST(ServerSettings, PlayersUpdateRate) {
  // Zero and negative values give 60 here, where the state rate gives 20, so the two converters
  // are not interchangeable.
  const std::pair<Text, double> cases[] = {{std::nullopt, 60}, {"30", 30},  {"100", 60},     {"0", 60},
                                           {"-1", 60},         {"abc", 60}, {" 15.5 ", 15.5}};
  for (const auto& [text, expected] : cases) {
    EXPECT_DOUBLE_EQ(players_update_rate_from_text(text), expected) << text.value_or("<unset>");
  }
}

TEST(ServerSettings, UdpPort) {
  // With no text, the UDP port is one above the port passed in.
  EXPECT_EQ(udp_port_from_text(std::nullopt, 7000), 7001);
  // Whole numbers pass through even when they are no valid port, such as 0 and -5. Rejecting them
  // is left to udp_port_valid, so a caller has to ask it before using the port.
  const std::pair<Text, int> cases[] = {{"", 5556},       {"abc", 5556}, {"6000.5", 5556}, {"6000", 6000},
                                        {" 6001 ", 6001}, {"0", 0},      {"-5", -5}};
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(udp_port_from_text(text, 5555), expected) << text.value_or("<unset>");
  }
  ServerEnvironmentSettings settings;
  for (const auto& [port, valid] :
       {std::pair{0, false}, {-5, false}, {1, true}, {65535, true}, {65536, false}}) {
    settings.udp_port = port;
    EXPECT_EQ(settings.udp_port_valid(), valid) << port;
  }
}

TEST(ServerSettings, AdminsMetricsAndBackups) {
  EXPECT_TRUE(admins_from_text(std::nullopt).empty());
  EXPECT_TRUE(admins_from_text(" , ,").empty());
  // Names are trimmed, empty parts dropped and repeats removed, keeping first-seen order and the
  // letter case.
  EXPECT_EQ(admins_from_text(" alice, bob ,,alice,Carol"),
            (std::vector<std::string>{"alice", "bob", "Carol"}));

  // An empty result means no metrics port. Out-of-range numbers count as unset and are not
  // clamped.
  const std::pair<Text, std::optional<int>> metrics[] = {
      {std::nullopt, std::nullopt}, {"", std::nullopt},      {"9100", 9100},
      {"0", std::nullopt},          {"70000", std::nullopt}, {"x", std::nullopt}};
  for (const auto& [text, expected] : metrics) {
    EXPECT_EQ(metrics_port_from_text(text), expected) << text.value_or("<unset>");
  }

  // Clamped to 1..1000, so "0" still keeps one backup; text that is not a number gives 10.
  const std::pair<Text, int> keep[] = {{std::nullopt, 10}, {"3", 3}, {"0", 1}, {"many", 10}, {"5000", 1000}};
  for (const auto& [text, expected] : keep) {
    EXPECT_EQ(backup_keep_from_text(text), expected) << text.value_or("<unset>");
  }
}

TEST(ServerSettings, ReadsEveryVariableFromTheGivenEnvironment) {
  const EnvironmentMap variables{{"WORLD_SEED", "ash"},
                                 {"MOREVANTH_NO_SERVER_COLLISION", " Yes"},
                                 {"MAX_TICK_CATCHUP_STEPS", "8"},
                                 {"STATE_UPDATE_RATE", "100"},
                                 {"PLAYERS_UPDATE_RATE", "30"},
                                 {"MOREVANTH_ADMINS", "root"},
                                 {"MOREVANTH_METRICS_PORT", "9200"},
                                 {"MOREVANTH_BACKUP_KEEP", "4"}};
  const ServerEnvironmentSettings s = read_environment_settings(7000, map_environment(variables));
  EXPECT_EQ(s.world_seed, "ash");
  // No UDP variable is in the map, so this is 7000 + 1.
  EXPECT_EQ(s.udp_port, 7001);
  EXPECT_TRUE(s.no_server_collision);
  EXPECT_EQ(s.max_tick_catchup_steps, 8);
  EXPECT_DOUBLE_EQ(s.state_update_rate, 60.0);
  EXPECT_DOUBLE_EQ(s.players_update_rate, 30.0);
  // The original text is kept beside the capped rate, so the report can show both the 60 Hz in
  // force and the 100 that was asked for.
  EXPECT_EQ(s.state_update_rate_text, "100");
  EXPECT_EQ(s.admins, std::vector<std::string>{"root"});
  EXPECT_EQ(s.metrics_port, 9200);
  EXPECT_EQ(s.backup_keep, 4);
  EXPECT_EQ(rate_report_lines(s),
            (std::vector<std::string>{"📡 Rates: sim_tick=60.0Hz, state_update=60.0Hz (STATE_UPDATE_RATE=100)",
                                      "📡 Rates: players_update=30.0Hz (PLAYERS_UPDATE_RATE=30)"}));
}

TEST(ServerSettings, DefaultsWhenNothingIsSet) {
  const EnvironmentMap none;
  const ServerEnvironmentSettings s = read_environment_settings(5555, map_environment(none));
  EXPECT_EQ(s.world_seed, "");
  // The port passed in is 5555, and the default is one above it.
  EXPECT_EQ(s.udp_port, 5556);
  EXPECT_FALSE(s.no_server_collision);
  EXPECT_EQ(s.max_tick_catchup_steps, 5);
  EXPECT_TRUE(s.admins.empty());
  EXPECT_FALSE(s.metrics_port.has_value());
  EXPECT_EQ(s.backup_keep, 10);
  // An unset variable is reported as "default", which tells it apart from one set to the same
  // rate.
  EXPECT_EQ(
      rate_report_lines(s),
      (std::vector<std::string>{"📡 Rates: sim_tick=60.0Hz, state_update=20.0Hz (STATE_UPDATE_RATE=default)",
                                "📡 Rates: players_update=60.0Hz (PLAYERS_UPDATE_RATE=default)"}));
}

TEST(ServerSettings, ChunkflowSwitchIsReadOnEveryCall) {
  EnvironmentMap variables;
  // The lookup sees changes made to the map after this line, so it refers to the map and does not
  // copy it. The map must outlive the lookup.
  const EnvironmentLookup lookup = map_environment(variables);
  EXPECT_FALSE(chunkflow_logging_enabled(lookup));
  variables["MOREVANTH_LOG_CHUNKFLOW"] = "on";
  EXPECT_TRUE(chunkflow_logging_enabled(lookup));
  variables["MOREVANTH_LOG_CHUNKFLOW"] = "off";
  EXPECT_FALSE(chunkflow_logging_enabled(lookup));
}

TEST(ServerSettings, NewWorldSeedChoice) {
  EXPECT_EQ(choose_new_world_seed_text(std::string("cli"), "env", 123), "cli");
  // An empty command line seed counts as not given, so the environment seed is next in line.
  EXPECT_EQ(choose_new_world_seed_text(std::string(""), "env", 123), "env");
  EXPECT_EQ(choose_new_world_seed_text(std::nullopt, "env", 123), "env");
  // Only when both texts are empty or missing is a seed built from the number. This one does not
  // fit in 32 bits, so it must be passed as a wider integer.
  EXPECT_EQ(choose_new_world_seed_text(std::nullopt, "", 1700000000123), "morevanth_1700000000123");
}

}  // namespace
}  // namespace morevanth
