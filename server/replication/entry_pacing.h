// Entries in a state_delta stream whose change need not go with every pass.
//
// Players: a client with a bound UDP address is sent the position, velocity
// and facing of itself and the players near it (and its move acknowledgement)
// in players_update, so resending those snapshots in the state stream for each
// step they walk repeats those fields at a second rate. A player's entry is
// resent there at once when something else about it changes (layer, death,
// harvesting target, ...) and otherwise at most once per forced-resend
// period, which bounds how late the vitals that drift with every step (health,
// hunger, thirst, radiation, cold, harvest progress) arrive, as for any field
// outside the change digest.
//
// Resource nodes: a node being harvested changes its progress with every
// step, and in a crowd every receiver near it was sent the whole node with
// every pass (most of a crowd's state stream). Its progress alone is resent at
// a slower pace (the client carries it on between entries); a start, a stop,
// a new harvester or damage go at once.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "shared/value.h"

namespace morevanth {

// A player snapshot's encoding without the fields that players_update carries
// or that drift every step.
std::string player_entry_steady_part(const Map& snapshot);
// A resource node snapshot's encoding without its harvest progress.
std::string resource_entry_steady_part(const Map& snapshot);

class EntryPacing {
 public:
  using Clock = std::chrono::steady_clock;

  // The encoding to put in the receiver's list for the entry: `current` when
  // it is due, else `held` (what the receiver holds), so that the delta sees
  // no change. `held` may be null (nothing sent yet). `steady` is the
  // entry's steady part (player_entry_steady_part() or
  // resource_entry_steady_part() of the snapshot; made once per pass, as a
  // crowd lists every entry to every receiver).
  std::shared_ptr<const std::string> choose(const std::string& steady,
                                            const std::shared_ptr<const std::string>& current,
                                            const std::shared_ptr<const std::string>& held,
                                            Clock::time_point now, double period_seconds);

 private:
  std::optional<std::string> steady_;
  Clock::time_point sent_{};
};

}  // namespace morevanth
