/*
 * Decides whether a receiver's list gets an entry's new encoding or the one it already holds. The
 * steady-part functions encode a snapshot without its paced fields, and choose() compares that
 * text with the one remembered from the last change sent. Since steady_ and sent_ describe one
 * such history, an EntryPacing object serves one entry for one receiver.
 */
#include "server/replication/entry_pacing.h"

#include <array>
#include <string_view>

#include "shared/protocol.h"

namespace morevanth {

namespace {

// Carried by players_update, or drifting a little with every step (vitals under
// hunger, thirst, radiation and cold; harvest progress).
constexpr std::array<std::string_view, 13> PACED_FIELDS{
    "x",      "y",      "vx",        "vy",   "facing_direction", "move_ack", "move_age_ms", "hunger",
    "thirst", "health", "radiation", "cold", "harvest_progress"};

bool paced(std::string_view key) {
  for (std::string_view k : PACED_FIELDS) {
    if (k == key) return true;
  }
  return false;
}

// Keys and values are packed back to back without a map header, so the result serves for
// comparison and is not a complete message.
template <typename Skip>
std::string encoding_without(const Map& snapshot, Skip skip) {
  std::string out;
  for (const auto& [key, value] : snapshot) {
    if (skip(key)) continue;
    Protocol::pack_into(out, Value(key));
    Protocol::pack_into(out, value);
  }
  return out;
}

}  // namespace

std::string player_entry_steady_part(const Map& snapshot) {
  return encoding_without(snapshot, paced);
}

std::string resource_entry_steady_part(const Map& snapshot) {
  return encoding_without(snapshot, [](std::string_view key) { return key == "harvest_progress"; });
}

std::shared_ptr<const std::string> EntryPacing::choose(const std::string& steady,
                                                       const std::shared_ptr<const std::string>& current,
                                                       const std::shared_ptr<const std::string>& held,
                                                       Clock::time_point now, double period_seconds) {
  const bool steady_changed = !steady_ || *steady_ != steady;
  const bool period_over = std::chrono::duration<double>(now - sent_).count() >= period_seconds;
  if (held == nullptr || steady_changed || period_over) {
    // The clock restarts only when the bytes really differ from what is held. With a period of 1 s
    // and a send at 10.0, a paced change at 10.4 returns `held`, and at 11.0 `current` goes out.
    if (held == nullptr || (held != current && *held != *current)) {
      steady_ = steady;
      sent_ = now;
    }
    return current;
  }
  return held;
}

}  // namespace morevanth
