// Limits on connections that have not logged in yet and on failed secrets,
// both counted per remote address. Used on the event loop thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace morevanth {

// Slots for connections between accept and their decoded login map: a
// connection that cannot take one is closed at once, so a flood of silent or
// trickling connections cannot hold the server's sockets. Loopback addresses
// count only against the overall limit: they are this machine's own programs
// (the local game, load tools that log in hundreds of players at once).
class PreLoginSlots {
 public:
  static constexpr std::size_t DEFAULT_TOTAL = 64;
  static constexpr std::size_t DEFAULT_PER_ADDRESS = 8;

  explicit PreLoginSlots(std::size_t total = DEFAULT_TOTAL, std::size_t per_address = DEFAULT_PER_ADDRESS)
      : total_limit_(total), per_address_limit_(per_address) {}

  // Takes a slot for the address; false when the overall or the address's limit is reached.
  bool try_take(const std::string& address);
  // Gives back a slot taken for the address.
  void release(const std::string& address);

  std::size_t in_use() const { return in_use_; }
  std::size_t in_use_by(const std::string& address) const;
  static bool is_loopback(const std::string& address);

 private:
  std::size_t total_limit_;
  std::size_t per_address_limit_;
  std::size_t in_use_ = 0;
  std::map<std::string, std::size_t> by_address_;
};

// Failed secrets per remote address within a sliding minute. Past the limit
// the address's logins with a secret for a claimed name are refused without
// hashing, until its oldest failure is a minute old.
class FailedSecretLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t MAX_FAILURES = 5;
  static constexpr std::chrono::seconds WINDOW{60};
  // Addresses remembered at most; the one with the oldest last failure goes first.
  static constexpr std::size_t MAX_ADDRESSES = 4096;

  bool blocked(const std::string& address, Clock::time_point now);
  void record_failure(const std::string& address, Clock::time_point now);
  std::size_t addresses() const { return failures_.size(); }

 private:
  void prune(std::deque<Clock::time_point>& times, Clock::time_point now) const;
  std::map<std::string, std::deque<Clock::time_point>> failures_;
};

// Releases a pre-login slot when the login ends, whichever way it ends. It
// shares the slots: a connection's coroutine may be destroyed after the server.
class PreLoginSlotHold {
 public:
  PreLoginSlotHold(std::shared_ptr<PreLoginSlots> slots, std::string address)
      : slots_(std::move(slots)), address_(std::move(address)) {}
  ~PreLoginSlotHold() { release(); }
  PreLoginSlotHold(const PreLoginSlotHold&) = delete;
  PreLoginSlotHold& operator=(const PreLoginSlotHold&) = delete;
  void release() {
    if (slots_ != nullptr) slots_->release(address_);
    slots_.reset();
  }

 private:
  std::shared_ptr<PreLoginSlots> slots_;
  std::string address_;
};

}  // namespace morevanth
