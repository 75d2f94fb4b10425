// Admission to the secret-hashing threads. A digest takes tens of milliseconds
// of one core on purpose, so a burst of logins would otherwise queue without
// bound: each login that arrives when its wait would exceed what a client
// waits for its welcome, or past the overall or per-address count, is refused
// at once (it may try again) instead of timing out after the server spent a
// digest on it. Loopback addresses count only against the overall limits, as
// for the pre-login slots. Event loop thread only.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace morevanth {

class HashQueue {
 public:
  struct Limits {
    std::size_t total = 64;         // jobs queued or running
    std::size_t per_address = 4;    // of one remote address
    double max_wait_seconds = 3.0;  // expected wait of a newcomer
  };

  explicit HashQueue(std::size_t threads) : HashQueue(threads, Limits{}) {}
  HashQueue(std::size_t threads, Limits limits);

  // Takes a place for the address; false when it must be refused.
  bool try_enter(const std::string& address);
  // Gives the place back; `hash_seconds` is how long the digest ran (negative
  // when the job was dropped without hashing), which tunes the wait estimate.
  void leave(const std::string& address, double hash_seconds);

  std::size_t queued() const { return queued_; }
  std::size_t queued_by(const std::string& address) const;
  // What a job entering now would wait for a thread, from the recent digest times.
  double expected_wait_seconds() const;
  std::size_t threads() const { return threads_; }

 private:
  std::size_t threads_;
  Limits limits_;
  std::size_t queued_ = 0;
  std::map<std::string, std::size_t> by_address_;
  double mean_hash_seconds_ = 0.1;
};

// Threads for hashing on this machine: one per core, at least one, at most four.
std::size_t hashing_thread_count();

// Lowers the calling thread's scheduling priority (once per thread), so that
// digests give way to the simulation loop on a busy machine.
void lower_this_thread_priority();

// Whether the peer of a connected TCP socket has closed it (or reset it): a
// login that gave up while its digest waited is not worth hashing. Does not
// consume any bytes.
bool peer_has_closed(int socket_fd);

}  // namespace morevanth
