// The UDP movement channel: one socket served by its own thread, so movement
// input keeps arriving while the event loop is busy. The thread keeps only the
// newest input of every player; the simulation takes them all at once each step.
// A client proves that an address is its own with the token from `welcome`; only
// datagrams from that address move that player.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "server/net/move_input.h"
#include "server/net/udp_send_queue.h"

namespace morevanth {

struct UdpAddress {
  std::string ip;
  int port = 0;
  friend bool operator==(const UdpAddress&, const UdpAddress&) = default;
};

class UdpChannel {
 public:
  UdpChannel(std::string host, int port);
  ~UdpChannel();
  UdpChannel(const UdpChannel&) = delete;
  UdpChannel& operator=(const UdpChannel&) = delete;

  // Opens the socket and starts the "UDP-Movement" thread; false (with a console
  // line) when the port is invalid or cannot be bound. True when already running.
  bool start();
  // Raises the stop flag, waits at most 1 s for the thread and closes the socket.
  void stop();
  bool running() const { return running_.load(); }
  int port() const { return port_; }

  // Token issued at login; replaces an earlier one for the same id.
  void set_token(std::int64_t player_id, std::string token);
  // Drops token, binding and pending input of a player (disconnect).
  void forget_player(std::int64_t player_id);
  std::optional<UdpAddress> binding(std::int64_t player_id) const;
  bool is_bound(std::int64_t player_id) const;

  // Takes the whole latest-input map, leaving an empty one.
  std::unordered_map<std::int64_t, MoveInput> take_inputs();

  // Queues one datagram to the player's bound address for the "UDP-Send"
  // thread; false when unbound, closed or the queue is full.
  bool send_to_player(std::int64_t player_id, std::string bytes);
  // Lets the "UDP-Send" thread send what was queued (call after a pass).
  void flush_sends() { send_queue_.flush(); }

  // Counters for metrics.
  std::uint64_t datagrams_received() const { return datagrams_received_.load(); }
  std::uint64_t bytes_sent() const { return bytes_sent_.load() + send_queue_.bytes_sent(); }

 private:
  void run();
  void handle_datagram(const char* data, std::size_t size, const UdpAddress& from, const void* sockaddr,
                       unsigned sockaddr_len);

  std::string host_;
  int port_;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_flag_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> thread_done_{true};

  mutable std::mutex mutex_;  // the UDP lock
  std::unordered_map<std::int64_t, std::string> tokens_;
  std::unordered_map<std::int64_t, UdpAddress> bindings_;
  std::unordered_map<std::int64_t, MoveInput> latest_inputs_;
  // The newest move sequence number taken from each player's bound address:
  // an older datagram (reordered, or a late copy) would undo a newer input,
  // such as a stop. A new binding or token starts the count afresh, since a
  // new client starts its numbers again.
  std::unordered_map<std::int64_t, std::int64_t> newest_move_seq_;

  std::atomic<std::uint64_t> datagrams_received_{0};
  std::atomic<std::uint64_t> bytes_sent_{0};
  UdpSendQueue send_queue_;
};

// Whether a host name means this machine only (empty, localhost, 127.0.0.1, ::1):
// such a server binds UDP on all interfaces and lets every player use commands.
bool is_local_host(std::string_view host);

// Constant-time comparison of a received token with the expected one.
bool tokens_match(const std::string& received, const std::string& expected);

}  // namespace morevanth
