// A ViewRequests that records what the view sent, with a connection state and
// player identity the test sets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/view/view_requests.h"

namespace morevanth {

class RecordingViewRequests : public ViewRequests {
 public:
  struct ChunkRequest {
    std::vector<std::string> keys;
    std::int64_t layer_id = 0;
  };

  bool is_connected = true;
  std::int64_t id = 0;
  std::string name = "Player";
  std::vector<std::pair<double, double>> moves;  // the i-th has sequence number i + 1
  int ping = 0;
  std::vector<ChunkRequest> chunk_requests;
  int respawns = 0;

  bool connected() const override { return is_connected; }
  std::int64_t player_id() const override { return id; }
  std::string username() const override { return name; }
  void send_move(double vx, double vy) override { moves.emplace_back(vx, vy); }
  std::int64_t last_move_seq() const override { return static_cast<std::int64_t>(moves.size()); }
  int ping_ms() const override { return ping; }
  void send_respawn() override { ++respawns; }
  void request_chunks(std::vector<std::string> keys, std::int64_t layer_id) override {
    chunk_requests.push_back({std::move(keys), layer_id});
  }
};

}  // namespace morevanth
