// A ViewRequests that records what the view sent, with a connection state and
// player identity the test sets.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/view/view_requests.h"

namespace morevanth {

// The queries answer from public fields, and the sends are split by kind: moves and chunk requests
// have their own lists, respawns and pings are only counted, and the rest goes to `actions`. Order
// is therefore kept within each list but not between them. Nothing checks `is_connected`, so a
// request made while it is false is recorded all the same.
class RecordingViewRequests : public ViewRequests {
 public:
  // One call of request_chunks, with its keys in the order given.
  struct ChunkRequest {
    std::vector<std::string> keys;
    std::int64_t layer_id = 0;
  };

  // Connected from the start; a test of the offline case must set this to false.
  bool is_connected = true;
  std::int64_t id = 0;
  std::string name = "Player";
  // Each pair is the vx and vy of one send_move, zero vectors included.
  std::vector<std::pair<double, double>> moves;  // the i-th has sequence number i + 1
  // The value ping_ms reports; it is separate from `pings`, which counts the pings sent.
  int ping = 0;
  std::vector<ChunkRequest> chunk_requests;
  int respawns = 0;
  int pings = 0;
  // Every gameplay request in order, as a map: "type" names the request, the
  // other keys its arguments (absent optionals are left out).
  std::vector<Map> actions;

  bool connected() const override { return is_connected; }
  std::int64_t player_id() const override { return id; }
  std::string username() const override { return name; }
  void send_move(double vx, double vy) override { moves.emplace_back(vx, vy); }
  // Taken from the length of the list: 0 before the first move, 3 after three. Clearing `moves` in
  // a test therefore restarts the numbering.
  std::int64_t last_move_seq() const override { return static_cast<std::int64_t>(moves.size()); }
  int ping_ms() const override { return ping; }
  void send_respawn() override { ++respawns; }
  void request_chunks(std::vector<std::string> keys, std::int64_t layer_id) override {
    // One entry per call, even for an empty key list, so the size of the list is the number of
    // calls.
    chunk_requests.push_back({std::move(keys), layer_id});
  }

  void send_ping() override { ++pings; }
  void send_chat(const std::string& text) override {
    actions.push_back(Map{{"type", "chat"}, {"text", text}});
  }
  void send_harvest_start(std::int64_t resource_id, std::optional<std::string> tool,
                          std::optional<std::string> facing) override {
    Map m{{"type", "harvest_start"}, {"resource_id", resource_id}};
    // The key is set only when a tool was passed, so a test can tell no tool from an empty id. The
    // facing below works the same way.
    if (tool) m.set("tool_item_id", *tool);
    if (facing) m.set("facing_direction", *facing);
    actions.push_back(std::move(m));
  }
  void send_harvest_cancel() override { actions.push_back(Map{{"type", "harvest_cancel"}}); }
  void send_pickup_item(std::int64_t entity_id) override {
    actions.push_back(Map{{"type", "pickup_item"}, {"entity_id", entity_id}});
  }
  void send_inventory_move(const Value& src_type, const Value& src_slot, const Value& dst_type,
                           const Value& dst_slot) override {
    // The four values go in as the caller gave them, with no conversion, so an expected value must
    // match in kind as well as in content.
    actions.push_back(Map{{"type", "inventory_move"},
                          {"src_type", src_type},
                          {"src_slot", src_slot},
                          {"dst_type", dst_type},
                          {"dst_slot", dst_slot}});
  }
  void send_drop_item(const Value& src_type, const Value& src_slot, double facing_dx,
                      double facing_dy) override {
    // The source is kept as given, and the facing is stored as two separate numbers.
    actions.push_back(Map{{"type", "drop_item"},
                          {"src_type", src_type},
                          {"src_slot", src_slot},
                          {"facing_dx", facing_dx},
                          {"facing_dy", facing_dy}});
  }
  // The slot is a plain int here, not a Value as in the inventory moves.
  void send_use_item(int slot) override { actions.push_back(Map{{"type", "use_item"}, {"slot", slot}}); }
  void send_craft_request(const std::string& recipe_id, int quantity) override {
    actions.push_back(Map{{"type", "craft_request"}, {"recipe_id", recipe_id}, {"quantity", quantity}});
  }
  void send_place_tile(double x, double y, const std::string& tile_type,
                       const std::string& item_id) override {
    // The coordinates are stored as passed, without snapping to a tile, so a test sees exactly the
    // point the view chose.
    actions.push_back(
        Map{{"type", "place_tile"}, {"x", x}, {"y", y}, {"tile_type", tile_type}, {"item_id", item_id}});
  }
  void send_remove_tile(double x, double y, const std::string& tile_type,
                        const std::string& item_id) override {
    actions.push_back(
        Map{{"type", "remove_tile"}, {"x", x}, {"y", y}, {"tile_type", tile_type}, {"item_id", item_id}});
  }
  void send_place_furniture(double x, double y, const std::string& item_id,
                            const std::string& direction) override {
    // The facing is stored under "direction" here, while harvest_start and dig_start use
    // "facing_direction".
    actions.push_back(
        Map{{"type", "place_furniture"}, {"x", x}, {"y", y}, {"item_id", item_id}, {"direction", direction}});
  }
  void send_remove_furniture(double x, double y) override {
    actions.push_back(Map{{"type", "remove_furniture"}, {"x", x}, {"y", y}});
  }
  void send_dig_place(double x, double y) override {
    actions.push_back(Map{{"type", "dig_place"}, {"x", x}, {"y", y}});
  }
  void send_dig_start(std::int64_t hole_id, std::optional<std::string> facing) override {
    // As with harvest_start, an absent facing leaves its key out of the map.
    Map m{{"type", "dig_start"}, {"hole_id", hole_id}};
    if (facing) m.set("facing_direction", *facing);
    actions.push_back(std::move(m));
  }
  void send_dig_cancel() override { actions.push_back(Map{{"type", "dig_cancel"}}); }
  void send_hole_use(std::int64_t hole_id) override {
    actions.push_back(Map{{"type", "hole_use"}, {"hole_id", hole_id}});
  }
  void send_furniture_open(std::int64_t entity_id) override {
    actions.push_back(Map{{"type", "furniture_open"}, {"entity_id", entity_id}});
  }
  void send_furniture_close(std::int64_t entity_id) override {
    actions.push_back(Map{{"type", "furniture_close"}, {"entity_id", entity_id}});
  }
  void send_furniture_transfer(std::int64_t entity_id, const Value& from_source, const Value& from_slot,
                               const Value& to_source, const Value& to_slot, std::int64_t quantity) override {
    // Source and slot are stored for both ends as given; the quantity is not checked, so zero or a
    // negative number is recorded too.
    actions.push_back(Map{{"type", "furniture_transfer"},
                          {"entity_id", entity_id},
                          {"from_source", from_source},
                          {"from_slot", from_slot},
                          {"to_source", to_source},
                          {"to_slot", to_slot},
                          {"quantity", quantity}});
  }

  // The types of the recorded gameplay requests, in order.
  std::vector<std::string> action_types() const {
    // Moves, chunk requests, respawns and pings are not in this list, since they never enter
    // `actions`. It is built anew on each call, so a result held by a test does not grow with
    // later requests.
    std::vector<std::string> out;
    for (const Map& m : actions) out.push_back(m.get_str("type"));
    return out;
  }
};

}  // namespace morevanth
