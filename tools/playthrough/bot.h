// A scripted player on a real server: logs in over TCP and UDP, keeps a picture
// of its surroundings from what the server sends (BotMap), walks over UDP moves
// along planned tile paths, and performs the game's requests one blocking step
// at a time. Used by the play-through tool and by integration tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/test_client.h"
#include "tools/playthrough/bot_map.h"

namespace morevanth::bot {

class Bot {
 public:
  using Log = std::function<void(const std::string&)>;
  Bot(testing::TestClient& client, Log log = {});

  // Login, UDP handshake and the chunks around the start position.
  bool join(const std::string& username);
  // Reads what the server sent for about `window` and updates the picture.
  void pump(std::chrono::milliseconds window);

  // Own state.
  double x() const { return x_; }
  double y() const { return y_; }
  double feet_y() const { return y_ - 30.0; }
  int layer() const { return layer_; }
  bool dead() const { return dead_; }
  std::int64_t id() const { return client_.player_id(); }
  const Map& own_snapshot() const { return own_; }
  // Items in the main slots.
  long long count(const std::string& item_id) const;
  // The first main slot holding the item.
  std::optional<int> slot_of(const std::string& item_id) const;
  const Map& inventory() const { return inventory_; }
  const std::set<std::string>& knowledge() const { return knowledge_; }
  const std::vector<std::string>& knowledge_updates() const { return knowledge_updates_; }
  // Game minutes the world clock advanced since the bot first saw it.
  double game_minutes_elapsed() const { return clock_elapsed_; }
  const BotMap& map() const { return map_; }

  // Messages the picture does not absorb (craft_result, furniture_state, chat,
  // player_death ...), oldest first; `take` removes and answers those of a type.
  std::vector<Map> take(const std::string& type);
  std::optional<Map> wait_for(const std::string& type, std::chrono::milliseconds timeout,
                              const std::function<bool(const Map&)>& accept = {});
  // Sends a TCP request.
  void send(const Map& message) { client_.send(message); }

  // Asks for the chunks within `radius` chunks of the player that it lacks.
  void request_chunks_around(int radius);
  // Walks until the feet tile is accepted by `goal`; false on time-out or no path.
  bool walk_to(const std::function<bool(const Tile&)>& goal, double timeout_s);
  // Walks until the player's position is within `range` of (x, y).
  bool walk_near(double x, double y, double range, double timeout_s);
  // Harvests a resource node until it is gone.
  bool harvest(std::int64_t node_id, const std::string& tool_item_id, double timeout_s);
  // Crafts and answers the craft_result.
  std::optional<Map> craft(const std::string& recipe_id, int quantity = 1);
  // Places a furniture item next to the player; answers the new entity's id.
  std::optional<std::int64_t> place_furniture(const std::string& item_id);
  // Marks a hole near the player, at a spot `accept` agrees to (any when empty);
  // answers its id.
  std::optional<std::int64_t> mark_hole(const std::function<bool(double, double)>& accept = {});
  // Drills a marked hole; answers the owner's chat key ("chat.dig_success" or
  // "chat.dig_failed"), or nothing on time-out.
  std::optional<std::string> drill(std::int64_t hole_id, double timeout_s);
  // Climbs through a passable hole; true once the player's layer changed.
  bool use_hole(std::int64_t hole_id, double timeout_s);
  void stand_still();

 private:
  void handle(Map message);
  void note_clock(double game_time);
  bool follow(const std::vector<Tile>& path, const std::function<bool(const Tile&)>& goal, double deadline_s);
  void move(double vx, double vy);
  double now_s() const;
  std::string facing_towards(double x, double y) const;

  testing::TestClient& client_;
  Log log_;
  BotMap map_;
  std::deque<Map> pending_;
  Map own_;
  Map inventory_;
  std::set<std::string> knowledge_;
  std::vector<std::string> knowledge_updates_;
  double x_ = 0.0;
  double y_ = 0.0;
  int layer_ = 0;
  bool dead_ = false;
  std::optional<double> last_clock_;
  double clock_elapsed_ = 0.0;
  std::int64_t move_seq_ = 0;
  std::set<std::tuple<int, std::int64_t, std::int64_t>> requested_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace morevanth::bot
