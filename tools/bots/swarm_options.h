// Settings of one load run (command line of the bots program).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morevanth::bots {

enum class Spread {
  Crowd,  // every bot walks in one area around the world origin
  Areas,  // each bot walks in its own area, out of replication range of the others
};

struct SwarmOptions {
  std::string host = "127.0.0.1";
  int port = 5555;
  int bots = 10;
  double duration_s = 30.0;  // measurement window
  double area_px = 800.0;    // side of the square a bot walks in
  Spread spread = Spread::Crowd;
  // Distance between area centres with Spread::Areas; 0 picks the area side
  // plus the replication radius and a margin.
  double spacing_px = 0.0;
  std::string name_prefix = "bot";
  double warmup_max_s = 180.0;    // time allowed for walking to the areas
  double settle_s = 2.0;          // pause after arrival before measuring
  double login_gap_ms = 20.0;     // between two logins
  double chat_interval_s = 30.0;  // mean gap between chat lines of one bot; 0: no chat
  std::string chat_text;          // what the bots say (a chat command too); empty: a check-in line
  bool harvest = true;
  // Announce the optional wire features (state_delta, compact_players) at login.
  bool features = true;
  // Claim each name with a random secret (the server hashes each one at login).
  bool secrets = true;
  std::optional<int> metrics_port;  // the server's metrics endpoint on the same host
  std::optional<int> server_pid;    // read its resident memory from /proc
  std::uint64_t seed = 1;
  bool verbose = false;  // print every bot's transport lines
};

}  // namespace morevanth::bots
