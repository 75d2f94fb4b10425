/*
 * Counts open connections and recent failed secrets per address. In PreLoginSlots each successful
 * try_take is paired with one release, while FailedSecretLimiter keeps a queue of failure times
 * per address that record_failure fills and blocked consults.
 */
#include "server/accounts/login_limits.h"

namespace morevanth {

bool PreLoginSlots::is_loopback(const std::string& address) {
  // The last form is an IPv4 loopback address as an IPv6 socket reports it.
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

bool PreLoginSlots::try_take(const std::string& address) {
  if (in_use_ >= total_limit_) return false;
  std::size_t& mine = by_address_[address];
  if (mine >= per_address_limit_ && !is_loopback(address)) return false;
  ++mine;
  ++in_use_;
  return true;
}

void PreLoginSlots::release(const std::string& address) {
  auto it = by_address_.find(address);
  if (it == by_address_.end() || it->second == 0) return;
  --it->second;
  --in_use_;
  if (it->second == 0) by_address_.erase(it);
}

std::size_t PreLoginSlots::in_use_by(const std::string& address) const {
  auto it = by_address_.find(address);
  return it == by_address_.end() ? 0 : it->second;
}

// Relies on times being in ascending order, so the scan can stop at the first recent one. A
// failure exactly 60 seconds old is dropped.
void FailedSecretLimiter::prune(std::deque<Clock::time_point>& times, Clock::time_point now) const {
  while (!times.empty() && now - times.front() >= WINDOW) times.pop_front();
}

bool FailedSecretLimiter::blocked(const std::string& address, Clock::time_point now) {
  auto it = failures_.find(address);
  if (it == failures_.end()) return false;
  prune(it->second, now);
  if (it->second.empty()) {
    failures_.erase(it);
    return false;
  }
  return it->second.size() >= MAX_FAILURES;
}

void FailedSecretLimiter::record_failure(const std::string& address, Clock::time_point now) {
  // A known address does not grow the map, so it evicts nobody.
  if (failures_.size() >= MAX_ADDRESSES && failures_.find(address) == failures_.end()) {
    auto oldest = failures_.begin();
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
      prune(it->second, now);
      // An address with no recent failures is the best one to drop. Stopping here also keeps
      // back() from being called on an empty queue.
      if (it->second.empty()) {
        oldest = it;
        break;
      }
      if (it->second.back() < oldest->second.back()) oldest = it;
    }
    failures_.erase(oldest);
  }
  auto& times = failures_[address];
  prune(times, now);
  times.push_back(now);
  while (times.size() > MAX_FAILURES) times.pop_front();
}

}  // namespace morevanth
