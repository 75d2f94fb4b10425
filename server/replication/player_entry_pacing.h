// Players' entries in a state_delta stream. A client with a bound UDP address
// is sent the position, velocity and facing of itself and the players near it
// (and its move acknowledgement) in players_update, so resending those
// snapshots in the state stream for each step they walk repeats those fields
// at a second rate. A player's entry is resent there at once when something
// else about it changes (layer, death, harvesting target, ...) and otherwise
// at most once per forced-resend period, which bounds how late the vitals
// that drift with every step (health, hunger, thirst, radiation, cold,
// harvest progress) arrive, as for any field outside the change digest.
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

class PlayerEntryPacing {
 public:
  using Clock = std::chrono::steady_clock;

  // The encoding to put in the receiver's list for the player's entry: `current`
  // when it is due, else `held` (what the receiver holds), so that the delta
  // sees no change. `held` may be null (nothing sent yet). `steady` is
  // player_entry_steady_part() of the snapshot (made once per pass: a crowd
  // lists every player to every receiver).
  std::shared_ptr<const std::string> choose(const std::string& steady,
                                            const std::shared_ptr<const std::string>& current,
                                            const std::shared_ptr<const std::string>& held,
                                            Clock::time_point now, double period_seconds);

 private:
  std::optional<std::string> steady_;
  Clock::time_point sent_{};
};

}  // namespace morevanth
