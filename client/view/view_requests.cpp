#include "client/view/view_requests.h"

#include <utility>

#include "client/network/network_client.h"

namespace morevanth {

bool NetworkViewRequests::connected() const {
  return client_.connected();
}

std::int64_t NetworkViewRequests::player_id() const {
  return client_.player_id();
}

std::string NetworkViewRequests::username() const {
  return client_.username();
}

void NetworkViewRequests::send_respawn() {
  client_.send_respawn();
}

void NetworkViewRequests::send_move(double vx, double vy) {
  client_.send_move(vx, vy);
}

std::int64_t NetworkViewRequests::last_move_seq() const {
  return client_.last_move_seq();
}

int NetworkViewRequests::ping_ms() const {
  return client_.ping_ms();
}

void NetworkViewRequests::request_chunks(std::vector<std::string> keys, std::int64_t layer_id) {
  client_.send_chunk_request(std::move(keys), static_cast<int>(layer_id));
}

}  // namespace morevanth
