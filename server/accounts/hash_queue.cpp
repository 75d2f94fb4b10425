/*
 * Bounds hashing work by counting admitted jobs, overall and per address, and by estimating the
 * wait from a running mean of digest times. HashQueue runs no jobs itself: each successful
 * try_enter needs one leave with the same address, which frees the place and updates the mean.
 */
#include "server/accounts/hash_queue.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "server/accounts/login_limits.h"

namespace morevanth {

namespace {

constexpr double RECENT_WEIGHT = 0.2;  // of the newest digest in the running mean
constexpr int HASHING_NICENESS = 10;

}  // namespace

HashQueue::HashQueue(std::size_t threads, Limits limits)
    : threads_(std::max<std::size_t>(1, threads)), limits_(limits) {}

double HashQueue::expected_wait_seconds() const {
  // Jobs ahead of a newcomer share the threads; the newcomer's own digest counts too.
  const double rounds = static_cast<double>(queued_ / threads_ + 1);
  // The division is on integers: 9 jobs on 4 threads make 2 + 1 = 3 rounds, or 0.3 s at a mean of
  // 0.1 s.
  return rounds * mean_hash_seconds_;
}

bool HashQueue::try_enter(const std::string& address) {
  if (queued_ >= limits_.total) return false;
  // The estimate counts only once the threads are all taken. Otherwise a high mean could refuse
  // every login, and no new digest would bring it down.
  if (queued_ >= threads_ && expected_wait_seconds() > limits_.max_wait_seconds) return false;
  std::size_t& mine = by_address_[address];
  if (mine >= limits_.per_address && !PreLoginSlots::is_loopback(address)) return false;
  ++mine;
  ++queued_;
  return true;
}

void HashQueue::leave(const std::string& address, double hash_seconds) {
  auto it = by_address_.find(address);
  // An unmatched leave is ignored, which keeps the unsigned counts from wrapping below zero.
  if (it == by_address_.end() || it->second == 0) return;
  if (--it->second == 0) by_address_.erase(it);
  --queued_;
  if (hash_seconds >= 0.0) mean_hash_seconds_ += RECENT_WEIGHT * (hash_seconds - mean_hash_seconds_);
}

std::size_t HashQueue::queued_by(const std::string& address) const {
  auto it = by_address_.find(address);
  return it == by_address_.end() ? 0 : it->second;
}

std::size_t hashing_thread_count() {
  // hardware_concurrency may return 0 when the number is unknown; that becomes one thread.
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

void lower_this_thread_priority() {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  // On Linux a thread's niceness is its own; a failure leaves it as it was.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), HASHING_NICENESS);
}

bool peer_has_closed(int socket_fd) {
  if (socket_fd < 0) return true;
  char byte = 0;
  const ssize_t n = ::recv(socket_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n == 0) return true;
  // EAGAIN or EWOULDBLOCK means an open connection with nothing to read yet, and EINTR says
  // nothing about the peer.
  if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  return false;
}

}  // namespace morevanth
