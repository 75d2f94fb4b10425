/*
 * A scripted player on a test connection: it tracks itself and the world from server messages and
 * builds walking, harvesting, crafting, placing and digging on top. What arrives goes through
 * pump, which passes messages to handle and reads positions from UDP, so the bot's picture
 * advances only while some method pumps. Its position is what the server last reported, not a
 * prediction from the moves sent. Messages that callers may want wait in pending_ for take and
 * wait_for. join has to come first, since it supplies the starting position and the first chunks.
 */
#include "tools/playthrough/bot.h"

#include <fmt/core.h>

#include <cmath>
#include <thread>

#include "shared/constants.h"

namespace morevanth::bot {

namespace {

using namespace std::chrono_literals;

constexpr double STEP_S = 0.03;            // one control step: send a move, read for this long
constexpr double WAYPOINT_REACHED = 10.0;  // px from an intermediate tile centre
// Together with STUCK_DISTANCE: moving no more than 3 px in over 0.7 s, about 23 control steps,
// counts as being stuck.
constexpr double STUCK_WINDOW_S = 0.7;
constexpr double STUCK_DISTANCE = 3.0;
constexpr std::size_t MAX_KEYS_PER_REQUEST = 64;
constexpr std::size_t MAX_PENDING = 400;  // the server serves no more per request

// Eight sectors of 45 degrees, each centred on its direction; adding 22.5 moves the borders
// halfway between them. (1, 1) is 45 degrees, index 1, north-east, so growing y means north. 350
// degrees gives index 8, which the modulo turns back into east.
const char* direction_name(double dx, double dy) {
  static const char* names[] = {"east", "north-east", "north", "north-west",
                                "west", "south-west", "south", "south-east"};
  double a = std::atan2(dy, dx) * 180.0 / M_PI;
  if (a < 0) a += 360.0;
  return names[static_cast<int>(std::floor((a + 22.5) / 45.0)) % 8];
}

}  // namespace

Bot::Bot(testing::TestClient& client, Log log) : client_(client), log_(std::move(log)) {
  // An empty log function is replaced by one that does nothing, so the other methods can call log_
  // without testing it.
  if (!log_) log_ = [](const std::string&) {};
}

// Seconds on the steady clock since started_. The deadlines passed between walk_to and follow are
// on this scale.
double Bot::now_s() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

// The position must be set before chunks are requested, because the request is centred on it. Only
// a failed login returns false; missing chunks or UDP answers do not.
bool Bot::join(const std::string& username) {
  auto welcome = client_.login(username);
  if (!welcome) return false;
  x_ = welcome->get_number("spawn_x");
  y_ = welcome->get_number("spawn_y");
  // Datagrams can get lost, so the greeting is sent several times, with time to read in between.
  for (int i = 0; i < 5; ++i) {
    client_.udp_hello();
    pump(60ms);
  }
  request_chunks_around(2);
  pump(500ms);
  return true;
}

// Adds up game time across midnight, where the clock falls back by 1440. From 1439 to 1 the
// difference is -1438, corrected to 2. A small step back, such as -5, adds nothing but still
// becomes the new reference.
void Bot::note_clock(double game_time) {
  if (last_clock_) {
    double d = game_time - *last_clock_;
    if (d < -720.0) d += 1440.0;  // midnight
    if (d > 0.0) clock_elapsed_ += d;
  }
  last_clock_ = game_time;
}

void Bot::handle(Map m) {
  const std::string type = m.get_str("type");
  if (type == "state_update") {
    if (const Array* list = m.get_array("entities")) {
      for (const Value& v : *list) {
        const Map* e = v.as_map();
        // The list holds other entities too; only the player entity with the bot's own id may set
        // its position, layer and death state.
        if (e != nullptr && e->get_int("type", -1) == ENTITY_TYPES::PLAYER && e->get_int("id") == id()) {
          own_ = *e;
          x_ = e->get_number("x");
          y_ = e->get_number("y");
          layer_ = static_cast<int>(e->get_int("layer_id", 0));
          dead_ = e->get_bool("is_dead", false);
        }
      }
      // Comes after the loop so that the map receives the position and layer from this same
      // update.
      map_.apply_state_entities(*list, x_, y_, layer_);
    }
    note_clock(m.get_number("game_time"));
  } else if (type == "time_update") {
    note_clock(m.get_number("game_time"));
  } else if (type == "chunk_data") {
    // The map reads the message before it is moved into pending_, where callers can still wait for
    // it.
    map_.apply_chunk_data(m);
    pending_.push_back(std::move(m));
  } else if (type == "inventory_update") {
    if (const Map* inv = m.get_map("inventory")) inventory_ = *inv;
  } else if (type == "knowledge_state") {
    if (const Array* items = m.get_array("items")) {
      for (const Value& v : *items) {
        if (const std::string* s = v.as_str()) knowledge_.insert(*s);
      }
    }
  } else if (type == "knowledge_update") {
    // The item id has to be read before the message is moved away below.
    knowledge_.insert(m.get_str("item_id"));
    knowledge_updates_.push_back(m.get_str("item_id"));
    pending_.push_back(std::move(m));
  } else {
    pending_.push_back(std::move(m));
  }
  // Nobody asks for most of them: keep only the recent ones.
  while (pending_.size() > MAX_PENDING) pending_.pop_front();
}

// Reads the connection for the length of the window, then takes the datagrams that have already
// arrived without waiting for more.
void Bot::pump(std::chrono::milliseconds window) {
  for (Map& m : client_.drain(window)) handle(std::move(m));
  while (auto d = client_.udp().receive_now()) {
    if (d->get_str("type") != "players_update") continue;
    if (const Array* players = d->get_array("players")) {
      for (const Value& v : *players) {
        const Map* p = v.as_map();
        if (p != nullptr && p->get_int("id") == id()) {
          x_ = p->get_number("x");
          y_ = p->get_number("y");
          // A field missing from the datagram keeps its last known value, while a state_update
          // falls back to layer 0 and alive.
          layer_ = static_cast<int>(p->get_int("layer_id", layer_));
          dead_ = p->get_bool("is_dead", dead_);
        }
      }
    }
  }
}

// Removes and returns the queued messages of one type, oldest first. It does not read from the
// connection, so pump has to run beforehand.
std::vector<Map> Bot::take(const std::string& type) {
  std::vector<Map> out;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->get_str("type") == type) {
      out.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  return out;
}

// Looks through the queue before reading, so a message that came before the call is found as well.
// To be certain of a new answer, clear old ones with take first, or tell them apart in accept.
std::optional<Map> Bot::wait_for(const std::string& type, std::chrono::milliseconds timeout,
                                 const std::function<bool(const Map&)>& accept) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->get_str("type") == type && (!accept || accept(*it))) {
        Map m = std::move(*it);
        pending_.erase(it);
        return m;
      }
    }
    // Tested after the search, so messages from the last pump are still looked at and a zero
    // timeout gives one look.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    pump(30ms);
  }
}

// Sums all stacks of the item as of the last inventory_update, so a recent change shows only after
// pumping.
long long Bot::count(const std::string& item_id) const {
  long long n = 0;
  if (const Map* items = inventory_.get_map("items")) {
    for (const auto& [slot, stack] : *items) {
      if (const Map* s = stack.as_map(); s != nullptr && s->get_str("item_id") == item_id) {
        n += s->get_int("quantity");
      }
    }
  }
  return n;
}

// Slots are text keys, so they are compared as numbers to find the lowest: as text, "10" would
// come before "2".
std::optional<int> Bot::slot_of(const std::string& item_id) const {
  std::optional<int> best;
  if (const Map* items = inventory_.get_map("items")) {
    for (const auto& [slot, stack] : *items) {
      if (const Map* s = stack.as_map(); s != nullptr && s->get_str("item_id") == item_id) {
        const int n = std::stoi(slot);
        if (!best || n < *best) best = n;
      }
    }
  }
  return best;
}

void Bot::request_chunks_around(int radius) {
  // floor_div keeps chunks apart on the negative side: with plain division, positions just left
  // and just right of zero would both fall into chunk 0.
  const std::int64_t cx = floor_div(static_cast<std::int64_t>(std::floor(x_)), CHUNK_PIXELS);
  const std::int64_t cy = floor_div(static_cast<std::int64_t>(std::floor(y_)), CHUNK_PIXELS);
  Array keys;
  for (std::int64_t dy = -radius; dy <= radius; ++dy) {
    for (std::int64_t dx = -radius; dx <= radius; ++dx) {
      const auto key = std::tuple{layer_, cx + dx, cy + dy};
      // Each chunk is asked for once, even if no answer came; use_hole empties requested_ so that
      // it can be asked for again.
      if (requested_.count(key) || map_.has_chunk(layer_, cx + dx, cy + dy)) continue;
      requested_.insert(key);
      keys.emplace_back(fmt::format("{},{}", cx + dx, cy + dy));
      if (keys.size() == MAX_KEYS_PER_REQUEST) break;
    }
  }
  if (!keys.empty()) send(Map{{"type", "chunk_request"}, {"chunks", std::move(keys)}, {"layer_id", layer_}});
}

void Bot::move(double vx, double vy) {
  // The sequence number grows with each move, standing still included.
  client_.udp_move(vx, vy, ++move_seq_);
}

// Sends a zero velocity and reads for a moment, so that x_ and y_ reflect where the bot came to
// rest.
void Bot::stand_still() {
  move(0.0, 0.0);
  pump(100ms);
}

std::string Bot::facing_towards(double x, double y) const {
  return direction_name(x - x_, y - y_);
}

// Steers along the path by the reported position. False means this path is finished without
// success: death, a layer change, being stuck or the deadline. walk_to then plans anew if time is
// left.
bool Bot::follow(const std::vector<Tile>& path, const std::function<bool(const Tile&)>& goal,
                 double deadline_s) {
  std::size_t next = 0;
  double stuck_since = now_s();
  double stuck_x = x_;
  double stuck_y = feet_y();
  int start_layer = layer_;
  while (next < path.size() && now_s() < deadline_s) {
    if (dead_ || layer_ != start_layer) return false;
    // Tested on each turn, so the walk ends as soon as any tile on the way satisfies the goal.
    if (goal(tile_of(x_, feet_y()))) return true;
    const auto [tx, ty] = tile_centre(path[next]);
    const double dx = tx - x_;
    const double dy = ty - feet_y();
    const double d = std::hypot(dx, dy);
    const bool last = next + 1 == path.size();
    // Intermediate centres may be passed at 10 px, while the last must be met within 4. Since
    // nearer points are skipped, d cannot be zero in the division below.
    if (d < (last ? 4.0 : WAYPOINT_REACHED)) {
      ++next;
      continue;
    }
    // Slows down over the last stretch to avoid running past the target: 5 px away gives 20,
    // raised to the minimum of 40.
    const double speed = last ? std::clamp(d * 4.0, 40.0, PLAYER_SPEED) : PLAYER_SPEED;
    move(dx / d * speed, dy / d * speed);
    pump(std::chrono::milliseconds(static_cast<int>(STEP_S * 1000)));
    request_chunks_around(2);
    if (std::hypot(x_ - stuck_x, feet_y() - stuck_y) > STUCK_DISTANCE) {
      stuck_since = now_s();
      stuck_x = x_;
      stuck_y = feet_y();
    } else if (now_s() - stuck_since > STUCK_WINDOW_S) {
      // Something the map does not show stops us: avoid the tile ahead.
      const Tile here = tile_of(x_, feet_y());
      Tile ahead = path[next];
      // If the bot already stands on the waypoint's tile, the obstacle must be on the one after
      // it; otherwise its own tile would be marked as blocked.
      if (ahead == here && next + 1 < path.size()) ahead = path[next + 1];
      map_.mark_blocked(layer_, ahead);
      log_(fmt::format("stuck at ({:.0f}, {:.0f}); avoiding tile {},{}", x_, feet_y(), ahead.x, ahead.y));
      return false;
    }
  }
  return goal(tile_of(x_, feet_y()));
}

// Plans, follows and plans again until the goal holds, so tiles found blocked and chunks received
// on the way enter the next plan. Whichever way it ends, the bot is told to stand still.
bool Bot::walk_to(const std::function<bool(const Tile&)>& goal, double timeout_s) {
  const double deadline = now_s() + timeout_s;
  int no_path = 0;
  while (now_s() < deadline && !dead_) {
    pump(10ms);
    if (goal(tile_of(x_, feet_y()))) {
      stand_still();
      return true;
    }
    auto path = map_.plan(layer_, tile_of(x_, feet_y()), goal);
    if (!path) {
      log_(fmt::format("no known way from ({:.0f}, {:.0f})", x_, feet_y()));
      stand_still();
      // The fourth failed plan ends the walk. Before that, a wider ring of chunks is requested in
      // case the way leads through unknown ground. Successful plans in between do not reset the
      // count.
      if (++no_path > 3) return false;
      request_chunks_around(3);
      pump(400ms);
      continue;
    }
    const double walking = now_s();
    const bool arrived = follow(*path, goal, deadline);
    log_(fmt::format("walked to ({:.0f}, {:.0f}) in {:.2f} s", x_, feet_y(), now_s() - walking));
    if (arrived) {
      stand_still();
      return true;
    }
  }
  stand_still();
  return false;
}

bool Bot::walk_near(double x, double y, double range, double timeout_s) {
  return walk_to(
      [&](const Tile& t) {
        const auto [cx, cy] = tile_centre(t);
        // Paths lead the feet to a tile centre, while x, y and range refer to the player's
        // position, so the feet offset is added before measuring.
        return std::hypot(cx - x, cy + PLAYER_FEET_OFFSET_Y - y) <= range;
      },
      timeout_s);
}

bool Bot::harvest(std::int64_t node_id, const std::string& tool_item_id, double timeout_s) {
  const SeenEntity* node = map_.entity(node_id);
  if (node == nullptr) return false;
  // Copied because pumping changes the map, and the entity may be gone from it later.
  const double nx = node->x;
  const double ny = node->y;
  // Walks only when farther than 125 px, and then to within 110, which leaves some margin. The
  // walk has its own timeout, so the whole call can take about twice timeout_s.
  if (std::hypot(nx - x_, ny - y_) > 125.0 && !walk_near(nx, ny, 110.0, timeout_s)) return false;
  const double deadline = now_s() + timeout_s;
  while (now_s() < deadline && !dead_) {
    // The node disappearing from the map is the sign of success; a node unknown at the start
    // returned false above.
    if (map_.entity(node_id) == nullptr) return true;
    // Repeating the request keeps the progress of a running cycle and starts
    // the next one as soon as a hit ended the last.
    Map start{
        {"type", "harvest_start"}, {"resource_id", node_id}, {"facing_direction", facing_towards(nx, ny)}};
    if (!tool_item_id.empty()) start.set("tool_item_id", tool_item_id);
    send(start);
    pump(100ms);
  }
  return false;
}

// Returns the server's answer even when it is a refusal, so callers must look at "ok". Nothing is
// returned only when no answer came within 10 s.
std::optional<Map> Bot::craft(const std::string& recipe_id, int quantity) {
  send(Map{{"type", "craft_request"}, {"recipe_id", recipe_id}, {"quantity", quantity}});
  auto result = wait_for("craft_result", 10s);
  if (result && result->get_bool("ok")) pump(200ms);  // the inventory update follows
  return result;
}

std::optional<std::int64_t> Bot::place_furniture(const std::string& item_id) {
  const Tile feet = tile_of(x_, feet_y());
  // A free tile a little away from the player, not on top of anything.
  for (int r = 2; r <= 4; ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        // Keeps just the border of the square, so nearer rings are tried first: for r = 2 that is
        // 16 of 25 tiles.
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const Tile t{feet.x + dx, feet.y + dy};
        if (!map_.standable(layer_, t)) continue;
        const auto [cx, cy] = tile_centre(t);
        bool crowded = false;
        for (const auto& [eid, e] : map_.entities()) {
          if (e.layer_id == layer_ && std::hypot(e.x - cx, e.y - cy) < 48.0) crowded = true;
        }
        if (crowded) continue;
        // Remembers the known ids, so that an identical piece placed earlier is not taken for the
        // new one.
        std::set<std::int64_t> before;
        for (const auto& [eid, e] : map_.entities()) before.insert(eid);
        send(Map{{"type", "place_furniture"},
                 {"world_x", cx},
                 {"world_y", cy},
                 {"item_id", item_id},
                 {"direction", "S"}});
        for (int i = 0; i < 200; ++i) {  // up to 10 s
          pump(50ms);
          for (const auto& [eid, e] : map_.entities()) {
            if (!before.count(eid) && e.type == ENTITY_TYPES::FURNITURE &&
                e.snapshot.get_str("furniture_id") == item_id) {
              return eid;
            }
          }
        }
        // Only the first suitable tile is tried; if nothing appears there, the search does not go
        // on to another.
        return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

// Looks for a spot for a hole near the feet, always on layer 0, and requests the first that passes
// the checks. The optional accept lets the caller turn down spots by their centre.
std::optional<std::int64_t> Bot::mark_hole(const std::function<bool(double, double)>& accept) {
  const Tile feet = tile_of(x_, feet_y());
  auto clear_footprint = [&](double cx, double cy) {
    // The diagonal share of a 30 px radius, about 21.2: the nine samples are the centre and eight
    // points on a circle around it.
    constexpr double D = 30.0 * 0.70710678;
    const double offsets[9][2] = {{0, 0}, {30, 0}, {-30, 0}, {0, 30}, {0, -30},
                                  {D, D}, {D, -D}, {-D, D},  {-D, -D}};
    for (const auto& o : offsets) {
      if (!map_.terrain_open(0, tile_of(cx + o[0], cy + o[1]))) return false;
    }
    for (const auto& [eid, e] : map_.entities()) {
      if (e.layer_id != 0) continue;
      const double d = std::hypot(e.x - cx, e.y - cy);
      if (e.type == ENTITY_TYPES::HOLE && d < 70.0) return false;
      if (e.type == ENTITY_TYPES::RESOURCE) {
        const bool tree = e.snapshot.get_str("resource_type") == "tree";
        // For trees the distance is measured from a point 77 lower in y than the entity's
        // position; other resources use the position itself.
        if (std::hypot(e.x - cx, (tree ? e.y - 77.0 : e.y) - cy) < 64.0) return false;
      }
    }
    return true;
  };
  for (int r = 2; r <= 4; ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const auto [cx, cy] = tile_centre(Tile{feet.x + dx, feet.y + dy});
        const double dist = std::hypot(cx - x_, cy - feet_y());
        // Measured from the feet: the spot must lie between 48 and 130 px away.
        if (dist < 48.0 || dist > 130.0 || !clear_footprint(cx, cy)) continue;
        if (accept && !accept(cx, cy)) continue;
        send(Map{{"type", "dig_place"}, {"x", cx}, {"y", cy}});
        for (int i = 0; i < 200; ++i) {  // up to 10 s
          pump(50ms);
          for (const auto& [eid, e] : map_.entities()) {
            // The new hole is recognised by its place. No older one can match, because spots
            // within 70 px of a known hole were ruled out.
            if (e.type == ENTITY_TYPES::HOLE && e.layer_id == 0 && std::hypot(e.x - cx, e.y - cy) < 1.0) {
              return eid;
            }
          }
        }
        return std::nullopt;
      }
    }
  }
  return std::nullopt;
}

// Returns the message key of success or failure. An empty result means an unknown hole or no such
// chat line in time.
std::optional<std::string> Bot::drill(std::int64_t hole_id, double timeout_s) {
  const SeenEntity* hole = map_.entity(hole_id);
  if (hole == nullptr) return std::nullopt;
  stand_still();
  send(Map{
      {"type", "dig_start"}, {"hole_id", hole_id}, {"facing_direction", facing_towards(hole->x, hole->y)}});
  auto line =
      wait_for("chat", std::chrono::milliseconds(static_cast<int>(timeout_s * 1000)), [](const Map& m) {
        const std::string key = m.get_str("message_key");
        return key == "chat.dig_success" || key == "chat.dig_failed";
      });
  if (!line) return std::nullopt;
  pump(200ms);
  return line->get_str("message_key");
}

// A change of layer_ is the sign that it worked; it is noticed through the position updates read
// by pump.
bool Bot::use_hole(std::int64_t hole_id, double timeout_s) {
  const int from = layer_;
  send(Map{{"type", "hole_use"}, {"hole_id", hole_id}});
  const double deadline = now_s() + timeout_s;
  while (now_s() < deadline) {
    pump(50ms);
    if (layer_ != from) {
      // Keys include the layer, so this is for chunks that were requested on an earlier visit but
      // did not arrive. Those already on the map are still skipped.
      requested_.clear();
      request_chunks_around(2);
      pump(500ms);
      return true;
    }
  }
  return false;
}

}  // namespace morevanth::bot
