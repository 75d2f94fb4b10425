/*
 * Passes each view request straight to the NetworkClient held by reference and keeps no state of
 * its own. Queries are answered by the client at the moment of the call, and sends return nothing,
 * so callers learn of an outcome only through later state. Harvest cancel is the exception in
 * form: its message is built here and queued directly.
 */
#include "client/view/view_requests.h"

#include <utility>

#include "client/network/network_client.h"
#include "shared/messages.h"

namespace morevanth {

// Asked of the client anew on every call, so two calls in the same frame may differ if the
// connection changes between them.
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

// To pair a number with a particular move, read it after that send_move and before the next one,
// since it tracks only the latest.
std::int64_t NetworkViewRequests::last_move_seq() const {
  return client_.last_move_seq();
}

int NetworkViewRequests::ping_ms() const {
  return client_.ping_ms();
}

// The key list is taken by value and moved on, so a caller that moves its vector in pays for no
// copy. The layer id is narrowed to int for the client's signature and must fit that range.
void NetworkViewRequests::request_chunks(std::vector<std::string> keys, std::int64_t layer_id) {
  client_.send_chunk_request(std::move(keys), static_cast<int>(layer_id));
}

void NetworkViewRequests::send_ping() {
  client_.send_ping();
}

void NetworkViewRequests::send_chat(const std::string& text) {
  client_.send_chat(text);
}

// Both optionals are handed on as they are: an absent tool or facing stays absent and is not
// replaced by a default here.
void NetworkViewRequests::send_harvest_start(std::int64_t resource_id,
                                             std::optional<std::string> tool_item_id,
                                             std::optional<std::string> facing) {
  client_.send_harvest_start(resource_id, std::move(tool_item_id), std::move(facing));
}

// The message holds nothing but its type, so it names no resource.
void NetworkViewRequests::send_harvest_cancel() {
  client_.enqueue(Map{{field::TYPE, msg::HARVEST_CANCEL}});
}

void NetworkViewRequests::send_pickup_item(std::int64_t entity_id) {
  client_.send_pickup_item(entity_id);
}

void NetworkViewRequests::send_inventory_move(const Value& src_type, const Value& src_slot,
                                              const Value& dst_type, const Value& dst_slot) {
  client_.send_inventory_move(src_type, src_slot, dst_type, dst_slot);
}

void NetworkViewRequests::send_drop_item(const Value& src_type, const Value& src_slot, double facing_dx,
                                         double facing_dy) {
  client_.send_drop_item(src_type, src_slot, facing_dx, facing_dy);
}

void NetworkViewRequests::send_use_item(int slot) {
  client_.send_use_item(slot);
}

void NetworkViewRequests::send_craft_request(const std::string& recipe_id, int quantity) {
  client_.send_craft_request(recipe_id, quantity);
}

void NetworkViewRequests::send_place_tile(double x, double y, const std::string& tile_type,
                                          const std::string& item_id) {
  client_.send_place_tile(x, y, tile_type, item_id);
}

// Type and item id are both strings, so swapping them still compiles; keep the order the same as
// in the placing request.
void NetworkViewRequests::send_remove_tile(double x, double y, const std::string& tile_type,
                                           const std::string& item_id) {
  client_.send_remove_tile(x, y, tile_type, item_id);
}

void NetworkViewRequests::send_place_furniture(double x, double y, const std::string& item_id,
                                               const std::string& direction) {
  client_.send_place_furniture(x, y, item_id, direction);
}

void NetworkViewRequests::send_remove_furniture(double x, double y) {
  client_.send_remove_furniture(x, y);
}

void NetworkViewRequests::send_dig_place(double x, double y) {
  client_.send_dig_place(x, y);
}

void NetworkViewRequests::send_dig_start(std::int64_t hole_id, std::optional<std::string> facing) {
  client_.send_dig_start(hole_id, std::move(facing));
}

void NetworkViewRequests::send_dig_cancel() {
  client_.send_dig_cancel();
}

void NetworkViewRequests::send_hole_use(std::int64_t hole_id) {
  client_.send_hole_use(hole_id);
}

void NetworkViewRequests::send_furniture_open(std::int64_t entity_id) {
  client_.send_furniture_open(entity_id);
}

void NetworkViewRequests::send_furniture_close(std::int64_t entity_id) {
  client_.send_furniture_close(entity_id);
}

// The four Value arguments run source, slot, then destination source, slot. They share one type,
// so the compiler will not catch a mixed-up order.
void NetworkViewRequests::send_furniture_transfer(std::int64_t entity_id, const Value& from_source,
                                                  const Value& from_slot, const Value& to_source,
                                                  const Value& to_slot, std::int64_t quantity) {
  client_.send_furniture_transfer(entity_id, from_source, from_slot, to_source, to_slot, quantity);
}

}  // namespace morevanth
