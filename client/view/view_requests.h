// What the game view asks of the server, and what it needs to know about the
// connection. NetworkViewRequests sends through the transport; tests use
// RecordingViewRequests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/value.h"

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

  // Gameplay requests. Each does nothing without a connection; the server
  // judges every one of them.
  virtual void send_ping() {}
  virtual void send_chat(const std::string& /*text*/) {}
  virtual void send_harvest_start(std::int64_t /*resource_id*/, std::optional<std::string> /*tool_item_id*/,
                                  std::optional<std::string> /*facing*/) {}
  virtual void send_harvest_cancel() {}
  virtual void send_pickup_item(std::int64_t /*entity_id*/) {}
  // Slots: integers for "main", equipment slot names for "equip".
  virtual void send_inventory_move(const Value& /*src_type*/, const Value& /*src_slot*/,
                                   const Value& /*dst_type*/, const Value& /*dst_slot*/) {}
  virtual void send_drop_item(const Value& /*src_type*/, const Value& /*src_slot*/, double /*facing_dx*/,
                              double /*facing_dy*/) {}
  virtual void send_use_item(int /*slot*/) {}
  virtual void send_craft_request(const std::string& /*recipe_id*/, int /*quantity*/) {}
  virtual void send_place_tile(double /*x*/, double /*y*/, const std::string& /*tile_type*/,
                               const std::string& /*item_id*/) {}
  virtual void send_remove_tile(double /*x*/, double /*y*/, const std::string& /*tile_type*/,
                                const std::string& /*item_id*/) {}
  virtual void send_place_furniture(double /*x*/, double /*y*/, const std::string& /*item_id*/,
                                    const std::string& /*direction*/) {}
  virtual void send_remove_furniture(double /*x*/, double /*y*/) {}
  virtual void send_dig_place(double /*x*/, double /*y*/) {}
  virtual void send_dig_start(std::int64_t /*hole_id*/, std::optional<std::string> /*facing*/) {}
  virtual void send_dig_cancel() {}
  virtual void send_hole_use(std::int64_t /*hole_id*/) {}
  virtual void send_furniture_open(std::int64_t /*entity_id*/) {}
  virtual void send_furniture_close(std::int64_t /*entity_id*/) {}
  virtual void send_furniture_transfer(std::int64_t /*entity_id*/, const Value& /*from_source*/,
                                       const Value& /*from_slot*/, const Value& /*to_source*/,
                                       const Value& /*to_slot*/, std::int64_t /*quantity*/) {}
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
  void send_ping() override;
  void send_chat(const std::string& text) override;
  void send_harvest_start(std::int64_t resource_id, std::optional<std::string> tool_item_id,
                          std::optional<std::string> facing) override;
  void send_harvest_cancel() override;
  void send_pickup_item(std::int64_t entity_id) override;
  void send_inventory_move(const Value& src_type, const Value& src_slot, const Value& dst_type,
                           const Value& dst_slot) override;
  void send_drop_item(const Value& src_type, const Value& src_slot, double facing_dx,
                      double facing_dy) override;
  void send_use_item(int slot) override;
  void send_craft_request(const std::string& recipe_id, int quantity) override;
  void send_place_tile(double x, double y, const std::string& tile_type, const std::string& item_id) override;
  void send_remove_tile(double x, double y, const std::string& tile_type,
                        const std::string& item_id) override;
  void send_place_furniture(double x, double y, const std::string& item_id,
                            const std::string& direction) override;
  void send_remove_furniture(double x, double y) override;
  void send_dig_place(double x, double y) override;
  void send_dig_start(std::int64_t hole_id, std::optional<std::string> facing) override;
  void send_dig_cancel() override;
  void send_hole_use(std::int64_t hole_id) override;
  void send_furniture_open(std::int64_t entity_id) override;
  void send_furniture_close(std::int64_t entity_id) override;
  void send_furniture_transfer(std::int64_t entity_id, const Value& from_source, const Value& from_slot,
                               const Value& to_source, const Value& to_slot, std::int64_t quantity) override;

 private:
  NetworkClient& client_;
};

}  // namespace morevanth
