/*
 * Remembers a state for each requested icon key and loads queued keys in request order. request
 * puts a new key in both states_ and queue_; pump takes keys off the front and replaces their
 * queued state with the outcome.
 */
#include "client/view/icon_load_queue.h"

namespace morevanth {

IconLoadQueue::State IconLoadQueue::state(std::string_view key) const {
  const auto found = states_.find(std::string(key));
  return found == states_.end() ? State::kUnknown : found->second;
}

IconLoadQueue::State IconLoadQueue::request(std::string_view key) {
  auto [it, inserted] = states_.try_emplace(std::string(key), State::kQueued);
  if (inserted) queue_.push_back(it->first);
  return it->second;
}

std::size_t IconLoadQueue::pump(const IconLoadBudget& budget, const Clock& clock, const Loader& load) {
  if (queue_.empty() || budget.max_loads == 0) return 0;
  const double start = clock();
  std::size_t tried = 0;
  while (!queue_.empty() && tried < budget.max_loads) {
    const std::string key = std::move(queue_.front());
    queue_.pop_front();
    states_[key] = load(key) ? State::kLoaded : State::kFailed;
    ++tried;
    // Tested after the load, so even a zero time budget lets one icon through.
    if (clock() - start >= budget.max_seconds) break;
  }
  return tried;
}

}  // namespace morevanth
