// Runs N bots in one process: every bot's transport and behaviour share one
// event loop thread (the caller's); each bot adds its UDP receive thread.
#pragma once

#include <vector>

#include "tools/bots/bot.h"
#include "tools/bots/server_sampler.h"
#include "tools/bots/swarm_options.h"

namespace morevanth::bots {

struct SwarmReport {
  SwarmOptions options;
  std::vector<BotResult> bots;
  double connect_phase_s = 0.0;  // first login to the last connect() answer
  double warmup_s = 0.0;         // walking to the areas
  double window_s = 0.0;         // measurement window actually run
  ServerSamples server;
};

// Centres of the areas the bots walk in (all the origin for a crowd).
std::vector<Vec2> area_centres(const SwarmOptions& options);

// Blocks for the whole run.
SwarmReport run_swarm(const SwarmOptions& options);

}  // namespace morevanth::bots
