// The client's only door to the server. It logs in over TCP, opens the UDP
// movement channel announced in `welcome`, and then runs a receive loop and a
// send loop as coroutines on the caller's event loop (the connection thread).
// Any thread may call the send_ operations: all but send_move only queue a map
// for the send loop; movement goes out over UDP. A UDP receive thread hands
// datagrams to the same callback as the TCP receive loop.
//
// Lifetime: destroy a NetworkClient only after both loops have ended
// (loops_running() is false), i.e. after disconnect() or a lost connection once
// the event loop has run them out.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/network/net_sim.h"
#include "shared/protocol.h"
#include "shared/value.h"

namespace morevanth {

// Bytes and datagrams moved by one client since it was created.
struct NetworkTraffic {
  std::uint64_t tcp_bytes_in = 0;
  std::uint64_t tcp_bytes_out = 0;
  std::uint64_t udp_bytes_in = 0;
  std::uint64_t udp_bytes_out = 0;
  std::uint64_t udp_datagrams_in = 0;
  // Largest datagram received, including ones too long to be used.
  std::uint64_t max_udp_datagram_in = 0;
};

class NetworkClient {
 public:
  // Receives every incoming message, on the connection thread (TCP) or the UDP
  // receive thread, possibly at the same time.
  using MessageCallback = std::function<void(Map)>;
  // Where the client's console lines go (the console writer by default).
  using LogSink = std::function<void(std::string_view)>;

  // Simulator parameters as this build defines them.
  NetworkClient();
  // Explicit simulator parameters (tests and tools).
  explicit NetworkClient(NetSimConfig sim);
  ~NetworkClient();
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;

  void set_message_callback(MessageCallback callback);
  void set_log_sink(LogSink sink);
  void set_enable_udp_movement(bool on) { enable_udp_movement_ = on; }
  // Sent in the login map when set: the wire features this client understands
  // (`features`, texts) and the account secret (`secret`). Unset, the login
  // carries neither key. Call before connect().
  void set_login_features(std::vector<std::string> features);
  void set_login_secret(std::string secret);

  // Connection thread. True once `welcome` has arrived; the welcome is handed to
  // the callback before this returns.
  asio::awaitable<bool> connect(std::string host, int port, std::string username);
  // Both end when the client is no longer connected.
  asio::awaitable<void> receive_loop();
  asio::awaitable<void> send_loop();
  // Writes one message on TCP and waits until it is written.
  asio::awaitable<void> send_message(Map message);
  // Closes both channels. Any thread (not from inside the message callback).
  void disconnect();

  // Movement input: a `move` datagram with the next sequence number.
  void send_move(double vx, double vy);
  void send_chat(std::string text);
  void send_ping();
  void send_chunk_request(std::vector<std::string> chunk_keys, int layer_id = 0);
  void send_harvest_start(std::int64_t resource_id, std::optional<std::string> tool_item_id = std::nullopt,
                          std::optional<std::string> facing_direction = std::nullopt);
  void send_craft_request(std::string recipe_id, int quantity = 1);
  void send_pickup_item(std::int64_t entity_id);
  // Slots are integers for "main" and equipment slot names for "equip"; sent unchanged.
  void send_inventory_move(Value src_type, Value src_slot, Value dst_type, Value dst_slot);
  void send_drop_item(Value src_type, Value src_slot, double facing_dx = 0.0, double facing_dy = 0.0);
  void send_use_item(int slot);
  void send_place_tile(double x, double y, std::string tile_type, std::string item_id);
  void send_remove_tile(double x, double y, std::string tile_type, std::string item_id);
  // Drilling, hole and furniture requests take ids and coordinates as they came
  // from the server; a value that is not a number drops the request silently.
  void send_place_furniture(const Value& x, const Value& y, const Value& item_id, const Value& direction);
  void send_remove_furniture(const Value& x, const Value& y);
  void send_respawn();
  void send_dig_place(const Value& x, const Value& y);
  void send_dig_start(const Value& hole_id, std::optional<std::string> facing_direction = std::nullopt);
  void send_dig_cancel();
  void send_hole_use(const Value& hole_id);
  void send_furniture_open(const Value& entity_id);
  void send_furniture_transfer(const Value& entity_id, const Value& from_source, const Value& from_slot,
                               const Value& to_source, const Value& to_slot, const Value& quantity = -1);
  void send_furniture_close(const Value& entity_id);
  // Puts any map on the send queue (the game view queues `harvest_cancel` itself).
  void enqueue(Map message);

  bool connected() const { return connected_.load(); }
  std::int64_t player_id() const { return player_id_.load(); }
  std::string username() const;
  int ping_ms() const { return ping_ms_.load(); }
  bool udp_ready() const { return udp_ready_.load(); }
  std::int64_t last_move_seq() const { return last_move_seq_.load(); }
  bool loops_running() const { return active_loops_.load() > 0; }
  std::size_t queued() const;
  NetworkTraffic traffic() const;
  const NetSimConfig& net_sim() const { return sim_.config(); }

 private:
  struct ReadResult;

  void log(std::string_view line) const;
  Map login_message(const std::string& username) const;
  void deliver(Map message);
  void deliver_or_hold(Map message);
  void deliver_decoded();
  bool deliver_due();
  asio::awaitable<ReadResult> read_with_timeout(char* buffer, std::size_t size,
                                                std::chrono::milliseconds limit);
  void close_tcp();

  // UDP channel (network_client_udp.cpp).
  void open_udp_channel(const std::string& host, int port, const std::string& token);
  void start_udp_hello();
  void udp_receive_thread(int fd);
  void udp_hello_thread();
  bool udp_usable() const;
  bool send_udp(Map message);
  void close_udp_channel();

  mutable std::mutex log_mutex_;
  LogSink log_sink_;

  NetSim sim_;
  DelayedMessages delayed_;  // connection thread only

  mutable std::mutex callback_mutex_;
  std::shared_ptr<const MessageCallback> callback_;

  std::atomic<bool> connected_{false};
  std::atomic<std::int64_t> player_id_{0};
  mutable std::mutex username_mutex_;
  std::string username_;
  std::atomic<bool> enable_udp_movement_{true};
  std::optional<std::vector<std::string>> login_features_;  // guarded by username_mutex_
  std::optional<std::string> login_secret_;                 // guarded by username_mutex_
  // The login asked for compact players_update datagrams: they are restored on arrival.
  std::atomic<bool> compact_players_{false};

  mutable std::mutex queue_mutex_;
  std::deque<Map> send_queue_;

  // Connection thread only.
  std::optional<asio::any_io_executor> executor_;
  std::atomic<std::thread::id> connection_thread_{};
  std::shared_ptr<asio::ip::tcp::socket> tcp_;
  std::optional<StreamDecoder> decoder_;
  bool decode_error_reported_ = false;
  std::chrono::steady_clock::time_point last_chunkflow_log_{};

  std::atomic<int> ping_ms_{0};
  std::atomic<std::int64_t> last_ping_ns_{-1};  // steady clock; -1: no ping written yet

  // UDP state; the socket and address are guarded by udp_send_mutex_.
  mutable std::mutex udp_send_mutex_;
  int udp_fd_ = -1;
  std::string udp_host_;
  int udp_port_ = 0;
  std::string udp_token_;
  std::atomic<bool> udp_ready_{false};
  std::atomic<bool> udp_stop_{false};
  std::mutex udp_wait_mutex_;
  std::condition_variable udp_wait_;
  std::thread udp_recv_thread_;
  std::thread udp_hello_thread_;

  std::atomic<std::int64_t> move_seq_{0};
  std::atomic<std::int64_t> last_move_seq_{0};
  std::atomic<int> active_loops_{0};

  std::atomic<std::uint64_t> tcp_bytes_in_{0}, tcp_bytes_out_{0}, udp_bytes_in_{0}, udp_bytes_out_{0};
  std::atomic<std::uint64_t> udp_datagrams_in_{0}, max_udp_datagram_in_{0};
};

}  // namespace morevanth
