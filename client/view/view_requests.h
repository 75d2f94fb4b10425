// What the game view asks of the server, and what it needs to know about the
// connection. NetworkViewRequests sends through the transport; tests use
// RecordingViewRequests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morevanth {

class NetworkClient;

class ViewRequests {
 public:
  virtual ~ViewRequests() = default;
  virtual bool connected() const = 0;
  // 0 until the welcome has named the player.
  virtual std::int64_t player_id() const = 0;
  virtual std::string username() const = 0;
  virtual void send_move(double vx, double vy) = 0;
  // The sequence number of the last move sent (0 before the first).
  virtual std::int64_t last_move_seq() const { return 0; }
  // The last measured round trip in milliseconds (0 while unknown).
  virtual int ping_ms() const { return 0; }
  // Asks to come back to life after a death (no answer until the server's respawn).
  virtual void send_respawn() {}
  // Chunk keys "x,y", nearest first.
  virtual void request_chunks(std::vector<std::string> keys, std::int64_t layer_id) = 0;
};

// The transport behind the requests. The client must outlive this object.
class NetworkViewRequests final : public ViewRequests {
 public:
  explicit NetworkViewRequests(NetworkClient& client) : client_(client) {}
  bool connected() const override;
  std::int64_t player_id() const override;
  std::string username() const override;
  void send_move(double vx, double vy) override;
  std::int64_t last_move_seq() const override;
  int ping_ms() const override;
  void send_respawn() override;
  void request_chunks(std::vector<std::string> keys, std::int64_t layer_id) override;

 private:
  NetworkClient& client_;
};

}  // namespace morevanth
