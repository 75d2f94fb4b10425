// Categories of the server's diagnostic console lines. They are fixed settings
// of the program, not read from the environment: a line of a category prints
// only when the master switch and its category are both on.
#pragma once

namespace morevanth {

enum class DiagnosticCategory {
  Init,     // start-up, banner, stop
  Chunks,   // chunk loading and unloading
  Network,  // per-message errors, failed state sends, chunk request details
  Players,  // joins, leaves, connection errors, refusals, deaths, respawns
  Stats,    // statistics report, state-update sizes, exposure damage
  Saves,    // autosave and shutdown save
  Harvest,  // harvesting details
};

struct DiagnosticSwitches {
  bool DEBUG = true;  // master switch
  bool DEBUG_INIT = true;
  bool DEBUG_CHUNKS = false;
  bool DEBUG_NETWORK = false;
  bool DEBUG_PLAYERS = true;
  bool DEBUG_STATS = false;
  bool DEBUG_SAVES = true;
  bool DEBUG_HARVEST = false;
};

inline constexpr DiagnosticSwitches SERVER_DIAGNOSTICS{};

constexpr bool diagnostic_enabled(DiagnosticCategory category,
                                  const DiagnosticSwitches& switches = SERVER_DIAGNOSTICS) {
  if (!switches.DEBUG) return false;
  switch (category) {
    case DiagnosticCategory::Init:
      return switches.DEBUG_INIT;
    case DiagnosticCategory::Chunks:
      return switches.DEBUG_CHUNKS;
    case DiagnosticCategory::Network:
      return switches.DEBUG_NETWORK;
    case DiagnosticCategory::Players:
      return switches.DEBUG_PLAYERS;
    case DiagnosticCategory::Stats:
      return switches.DEBUG_STATS;
    case DiagnosticCategory::Saves:
      return switches.DEBUG_SAVES;
    case DiagnosticCategory::Harvest:
      return switches.DEBUG_HARVEST;
  }
  return false;
}

}  // namespace morevanth
