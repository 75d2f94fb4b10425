// What the gameplay rules see of the server. Rules are plain functions over the
// world, the entity registry and the collision shapes; everything they want to
// tell players goes through RuleEvents, so the rules can be tested without any
// network and the server decides how (and when) messages are written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/value.h"

namespace morevanth {

class EntityManager;
class World;
class CollisionManager;
class Database;
class Player;
struct ChunkKey;

class RuleEvents {
 public:
  virtual ~RuleEvents() = default;
  // The player's inventory changed: an inventory_update follows at the end of the step.
  virtual void inventory_changed(std::int64_t player_id) = 0;
  // A reliable (TCP) message to one connected player; ignored for unknown ids.
  virtual void send_to_player(std::int64_t player_id, Map message) = 0;
  // A private server chat line (player_id 0, username "SERVER") to one player.
  // `key` may be empty (no translation key); `params` may be empty.
  virtual void private_line(std::int64_t player_id, std::string_view level, std::string_view key,
                            Map params = {}, std::string_view text = {}) = 0;
  // The chunk changed: send its chunk_data to every player on that layer.
  virtual void chunk_changed(const ChunkKey& key) = 0;
  // Writes the player's record into the open database batch (no commit).
  virtual void save_player(Player& player) = 0;
  // Current wall-clock time in seconds since the Unix epoch (injectable for tests).
  virtual double now_seconds() const = 0;
};

struct RuleContext {
  EntityManager& entities;
  World& world;
  CollisionManager* collision = nullptr;  // null: no object shapes (tests)
  Database* database = nullptr;           // null: discoveries are not stored
  RuleEvents& events;
  // MOREVANTH_NO_SERVER_COLLISION switches the correction after movement off.
  bool server_collision = true;
};

}  // namespace morevanth
