// Which item icons a panel has asked for and which of them are loaded or failed,
// and the loading spread over frames: each frame loads at most a few queued
// icons and stops once its time budget is spent, so opening a panel full of
// items does not stall a frame. A failed load is remembered and never retried.
// No GL here: the loader is given, so the budget is tested without a window.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace morevanth {

// The per-frame budget while panels are open, and the larger one of the warm-up
// frames at start.
struct IconLoadBudget {
  std::size_t max_loads = 4;
  double max_seconds = 0.0015;
};
inline constexpr IconLoadBudget kIconFrameBudget{4, 0.0015};
inline constexpr IconLoadBudget kIconPrewarmBudget{64, 0.010};

class IconLoadQueue {
 public:
  enum class State { kUnknown, kQueued, kLoaded, kFailed };

  // Loads one icon by key; false when it cannot be loaded.
  using Loader = std::function<bool(const std::string& key)>;
  // Monotonic seconds.
  using Clock = std::function<double()>;

  State state(std::string_view key) const;
  // Queues a key seen for the first time (in request order) and answers its state.
  State request(std::string_view key);
  std::size_t queued() const { return queue_.size(); }

  // Loads queued keys in order until `budget.max_loads` were tried or the clock
  // says `budget.max_seconds` have passed since the call began (checked after
  // each load, so one slow load ends the frame's loading). Answers how many
  // were tried.
  std::size_t pump(const IconLoadBudget& budget, const Clock& clock, const Loader& load);

 private:
  std::unordered_map<std::string, State> states_;
  std::deque<std::string> queue_;
};

}  // namespace morevanth
