// The send_ operations: each builds one request map and puts it on the send
// queue (movement is in network_client_udp.cpp).
#include "client/network/network_client.h"
#include "client/network/wire_values.h"
#include "shared/messages.h"

namespace morevanth {

// The text goes into the map unchecked and unaltered, so an empty string is queued as a chat
// message too.
void NetworkClient::send_chat(std::string text) {
  enqueue(Map{{field::TYPE, msg::CHAT}, {field::MESSAGE, std::move(text)}});
}

void NetworkClient::send_ping() {
  enqueue(Map{{field::TYPE, msg::PING}});
}

void NetworkClient::send_chunk_request(std::vector<std::string> chunk_keys, int layer_id) {
  Array keys;
  keys.reserve(chunk_keys.size());
  // Taking each key by non-const reference lets its string be moved instead of copied; the vector
  // is this call's own parameter, so nothing of the caller's is emptied here. An empty vector
  // still queues a request, with an empty list.
  for (auto& key : chunk_keys) keys.emplace_back(std::move(key));
  enqueue(
      Map{{field::TYPE, msg::CHUNK_REQUEST}, {field::CHUNKS, std::move(keys)}, {field::LAYER_ID, layer_id}});
}

void NetworkClient::send_harvest_start(std::int64_t resource_id, std::optional<std::string> tool_item_id,
                                       std::optional<std::string> facing_direction) {
  Map m{{field::TYPE, msg::HARVEST_START}, {field::RESOURCE_ID, resource_id}};
  // Tests presence, not content: a missing tool or facing leaves its key out of the map, while an
  // empty string is sent as one. send_dig_start differs, leaving an empty facing out.
  if (tool_item_id) m.set(field::TOOL_ITEM_ID, std::move(*tool_item_id));
  if (facing_direction) m.set(field::FACING_DIRECTION, std::move(*facing_direction));
  enqueue(std::move(m));
}

// Replaces only a quantity of 0, which goes out as 1; any other value, negative ones included, is
// sent as given.
void NetworkClient::send_craft_request(std::string recipe_id, int quantity) {
  enqueue(Map{{field::TYPE, msg::CRAFT_REQUEST},
              {field::RECIPE_ID, std::move(recipe_id)},
              {field::QUANTITY, quantity == 0 ? 1 : quantity}});
}

void NetworkClient::send_pickup_item(std::int64_t entity_id) {
  enqueue(Map{{field::TYPE, msg::PICKUP_ITEM}, {field::ENTITY_ID, entity_id}});
}

// No wire_ conversion is applied, so each value keeps the type the caller gave it: slot 3 goes out
// as an integer, slot "3" as text.
void NetworkClient::send_inventory_move(Value src_type, Value src_slot, Value dst_type, Value dst_slot) {
  enqueue(Map{{field::TYPE, msg::INVENTORY_MOVE},
              {field::SRC_TYPE, std::move(src_type)},
              {field::SRC_SLOT, std::move(src_slot)},
              {field::DST_TYPE, std::move(dst_type)},
              {field::DST_SLOT, std::move(dst_slot)}});
}

// Both facing keys are put in the map even when the caller passes no direction; they then carry
// 0.0 and 0.0.
void NetworkClient::send_drop_item(Value src_type, Value src_slot, double facing_dx, double facing_dy) {
  enqueue(Map{{field::TYPE, msg::DROP_ITEM},
              {field::SRC_TYPE, std::move(src_type)},
              {field::SRC_SLOT, std::move(src_slot)},
              {field::FACING_DX, facing_dx},
              {field::FACING_DY, facing_dy}});
}

void NetworkClient::send_use_item(int slot) {
  enqueue(Map{{field::TYPE, msg::USE_ITEM}, {field::SLOT, slot}});
}

void NetworkClient::send_place_tile(double x, double y, std::string tile_type, std::string item_id) {
  enqueue(Map{{field::TYPE, msg::PLACE_TILE},
              {field::WORLD_X, x},
              {field::WORLD_Y, y},
              {field::TILE_TYPE, std::move(tile_type)},
              {field::ITEM_ID, std::move(item_id)}});
}

// Carries the same keys as send_place_tile and differs only in the message type, so a change to
// the shared layout has to be made in both.
void NetworkClient::send_remove_tile(double x, double y, std::string tile_type, std::string item_id) {
  enqueue(Map{{field::TYPE, msg::REMOVE_TILE},
              {field::WORLD_X, x},
              {field::WORLD_Y, y},
              {field::TILE_TYPE, std::move(tile_type)},
              {field::ITEM_ID, std::move(item_id)}});
}

void NetworkClient::send_respawn() {
  enqueue(Map{{field::TYPE, msg::RESPAWN}});
}

void NetworkClient::send_dig_cancel() {
  enqueue(Map{{field::TYPE, msg::DIG_CANCEL}});
}

// Converts all four values before building the map, so a request is queued whole or not at all. A
// coordinate given as text "12.5" goes out as the number 12.5, and an integer item id 42 goes out
// as the text "42".
void NetworkClient::send_place_furniture(const Value& x, const Value& y, const Value& item_id,
                                         const Value& direction) {
  const auto wx = wire_float(x);
  const auto wy = wire_float(y);
  const auto item = wire_text(item_id);
  const auto dir = wire_text(direction);
  if (!wx || !wy || !item || !dir) return;
  enqueue(Map{{field::TYPE, msg::PLACE_FURNITURE},
              {field::WORLD_X, *wx},
              {field::WORLD_Y, *wy},
              {field::ITEM_ID, *item},
              {field::DIRECTION, *dir}});
}

void NetworkClient::send_remove_furniture(const Value& x, const Value& y) {
  const auto wx = wire_float(x);
  const auto wy = wire_float(y);
  // Checks whether the conversions succeeded, not what they gave, so a coordinate of 0.0 is still
  // sent.
  if (!wx || !wy) return;
  enqueue(Map{{field::TYPE, msg::REMOVE_FURNITURE}, {field::WORLD_X, *wx}, {field::WORLD_Y, *wy}});
}

void NetworkClient::send_dig_place(const Value& x, const Value& y) {
  const auto wx = wire_float(x);
  const auto wy = wire_float(y);
  if (!wx || !wy) return;
  enqueue(Map{{field::TYPE, msg::DIG_PLACE}, {field::X, *wx}, {field::Y, *wy}});
}

void NetworkClient::send_dig_start(const Value& hole_id, std::optional<std::string> facing_direction) {
  // The id may arrive as an integer, a float or text: 17, 17.0 and " 17 " all give 17, but the
  // text "17.0" does not parse as an integer and ends the call.
  const auto id = wire_int(hole_id);
  if (!id) return;
  Map m{{field::TYPE, msg::DIG_START}, {field::HOLE_ID, *id}};
  // An empty facing counts as none, so the key is either absent or holds some text.
  if (facing_direction && !facing_direction->empty())
    m.set(field::FACING_DIRECTION, std::move(*facing_direction));
  enqueue(std::move(m));
}

void NetworkClient::send_hole_use(const Value& hole_id) {
  const auto id = wire_int(hole_id);
  if (!id) return;
  enqueue(Map{{field::TYPE, msg::HOLE_USE}, {field::HOLE_ID, *id}});
}

void NetworkClient::send_furniture_open(const Value& entity_id) {
  const auto id = wire_int(entity_id);
  if (!id) return;
  enqueue(Map{{field::TYPE, msg::FURNITURE_OPEN}, {field::ENTITY_ID, *id}});
}

// Slots must convert to integers here, unlike in send_inventory_move, and one failed conversion
// out of the six drops the whole transfer. The default quantity of -1 converts like any other
// integer and goes out as -1; no range check is made on slots or quantity.
void NetworkClient::send_furniture_transfer(const Value& entity_id, const Value& from_source,
                                            const Value& from_slot, const Value& to_source,
                                            const Value& to_slot, const Value& quantity) {
  const auto id = wire_int(entity_id);
  const auto from = wire_text(from_source);
  const auto from_index = wire_int(from_slot);
  const auto to = wire_text(to_source);
  const auto to_index = wire_int(to_slot);
  const auto amount = wire_int(quantity);
  if (!id || !from || !from_index || !to || !to_index || !amount) return;
  enqueue(Map{{field::TYPE, msg::FURNITURE_TRANSFER},
              {field::ENTITY_ID, *id},
              {field::FROM_SOURCE, *from},
              {field::FROM_SLOT, *from_index},
              {field::TO_SOURCE, *to},
              {field::TO_SLOT, *to_index},
              {field::QUANTITY, *amount}});
}

// Converts the id just as send_furniture_open does, so the same value names the same entity in
// both requests.
void NetworkClient::send_furniture_close(const Value& entity_id) {
  const auto id = wire_int(entity_id);
  if (!id) return;
  enqueue(Map{{field::TYPE, msg::FURNITURE_CLOSE}, {field::ENTITY_ID, *id}});
}

}  // namespace morevanth
