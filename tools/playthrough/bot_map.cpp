/*
 * Turns chunk and entity messages into a tile map and searches it for walks. Chunk messages fill a
 * store of terrain and walls. State updates replace the seen entities and then rebuild the set of
 * tiles their shapes may cover. A tile is open only when terrain, walls, tiles learned by bumping
 * and that entity set all agree, and the path search asks this of each neighbour it considers.
 * Negative coordinates are floored throughout, so tiles and chunks keep one numbering across the
 * origin.
 */
#include "tools/playthrough/bot_map.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <queue>

#include "shared/constants.h"

namespace morevanth::bot {

namespace {

// A value that is no array gives an empty row, and an element that is no integer becomes 0. Rows
// keep their length that way, so column indexes still match the tile positions.
std::vector<int> int_row(const Value& v) {
  std::vector<int> out;
  if (const Array* a = v.as_array()) {
    for (const Value& x : *a) out.push_back(static_cast<int>(x.as_int().value_or(0)));
  }
  return out;
}

// Splits at the first comma, so "3,-2" gives {3, -2}. Without a comma, or when either side does
// not start with a number that fits, the answer is empty and the caller skips that chunk.
std::optional<std::pair<std::int64_t, std::int64_t>> parse_key(const std::string& key) {
  const auto comma = key.find(',');
  if (comma == std::string::npos) return std::nullopt;
  std::int64_t x = 0;
  std::int64_t y = 0;
  auto rx = std::from_chars(key.data(), key.data() + comma, x);
  auto ry = std::from_chars(key.data() + comma + 1, key.data() + key.size(), y);
  if (rx.ec != std::errc() || ry.ec != std::errc()) return std::nullopt;
  return std::pair{x, y};
}

// The part of the world an entity's collision shape may cover, for the feet
// point, as a box around a centre. Generous on purpose: the bot does not know the
// exact shapes and learns the rest by bumping into them.
struct Box {
  double cx, cy, hx, hy;
};

// Empty means the entity never blocks a tile. The tree box sits above the entity's own point: a
// tree at (100, 200) covers x 78 to 126 and y 111 to 135. A hole blocks only while its trough is
// absent or nil.
std::optional<Box> blocking_box(const SeenEntity& e) {
  if (e.type == ENTITY_TYPES::RESOURCE) {
    const std::string kind = e.snapshot.get_str("resource_type");
    if (kind == "tree") return Box{e.x + 2.0, e.y - 77.0, 24.0, 12.0};
    if (kind == "rock" || kind == "iron_ore" || kind == "copper_ore" || kind == "scrap_pile") {
      return Box{e.x, e.y, 22.0, 22.0};
    }
    return std::nullopt;  // crystals and coal never block
  }
  if (e.type == ENTITY_TYPES::FURNITURE) {
    if (e.snapshot.get_str("furniture_id") == "furniture_workbench") return std::nullopt;
    return Box{e.x, e.y, 18.0, 18.0};
  }
  if (e.type == ENTITY_TYPES::HOLE) {
    const Value* trough = e.snapshot.find("trough");
    if (trough == nullptr || trough->is_nil()) return Box{e.x, e.y, 15.0, 15.0};
  }
  return std::nullopt;
}

// The comparisons are strict, so a box that merely shares an edge with a tile does not block it.
bool box_touches_tile(const Box& b, const Tile& t) {
  const double x0 = static_cast<double>(t.x) * TILE_SIZE;
  const double y0 = static_cast<double>(t.y) * TILE_SIZE;
  return b.cx + b.hx > x0 && b.cx - b.hx < x0 + TILE_SIZE && b.cy + b.hy > y0 && b.cy - b.hy < y0 + TILE_SIZE;
}

}  // namespace

// C++ division truncates towards zero, so a quotient with a remainder and operands of opposite
// sign is one too high. With b = 16, a = -1 gives 0 and is lowered to -1, while a = -32 divides
// evenly and stays -2.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Tile tile_of(double x, double y) {
  return Tile{static_cast<std::int64_t>(std::floor(x / TILE_SIZE)),
              static_cast<std::int64_t>(std::floor(y / TILE_SIZE))};
}

std::pair<double, double> tile_centre(const Tile& t) {
  return {static_cast<double>(t.x) * TILE_SIZE + TILE_SIZE / 2.0,
          static_cast<double>(t.y) * TILE_SIZE + TILE_SIZE / 2.0};
}

void BotMap::apply_chunk_data(const Map& message) {
  const int layer = static_cast<int>(message.get_int("layer_id", 0));
  const Map* chunks = message.get_map("chunks");
  if (chunks == nullptr) return;
  for (const auto& [key, value] : *chunks) {
    const auto xy = parse_key(key);
    const Map* payload = value.as_map();
    if (!xy || payload == nullptr) continue;
    StoredChunk c;
    if (const Array* rows = payload->get_array("tiles")) {
      for (const Value& r : *rows) c.tiles.push_back(int_row(r));
    }
    if (const Array* rows = payload->get_array("corners")) {
      for (const Value& r : *rows) {
        std::vector<std::vector<int>> row;
        if (const Array* cells = r.as_array()) {
          for (const Value& cell : *cells) row.push_back(int_row(cell));
        }
        c.corners.push_back(std::move(row));
      }
    }
    if (const Array* rows = payload->get_array("wall_tiles")) {
      for (const Value& r : *rows) c.walls.push_back(int_row(r));
    }
    // A chunk received again replaces the stored one whole; nothing of the old rows is merged in.
    chunks_[{layer, xy->first, xy->second}] = std::move(c);
  }
}

void BotMap::apply_state_entities(const Array& entities, double x, double y, int layer) {
  std::set<std::int64_t> listed;
  for (const Value& v : entities) {
    const Map* m = v.as_map();
    if (m == nullptr) continue;
    const int type = static_cast<int>(m->get_int("type", 0));
    if (type == ENTITY_TYPES::PLAYER) continue;
    SeenEntity e;
    e.id = m->get_int("id");
    e.type = type;
    e.x = m->get_number("x");
    e.y = m->get_number("y");
    e.layer_id = static_cast<int>(m->get_int("layer_id", 0));
    e.snapshot = *m;
    listed.insert(e.id);
    entities_[e.id] = std::move(e);
  }
  // The update lists everything within the replication radius; what is missing
  // well inside it is gone.
  constexpr double GONE_RADIUS = 1400.0;
  for (auto it = entities_.begin(); it != entities_.end();) {
    const SeenEntity& e = it->second;
    // Absence proves something only on the player's own layer and inside this radius. Entities
    // farther away or on another layer stay as last seen.
    const bool near = e.layer_id == layer && std::hypot(e.x - x, e.y - y) < GONE_RADIUS;
    if (near && !listed.count(e.id)) {
      it = entities_.erase(it);
    } else {
      ++it;
    }
  }
  refresh_entity_blocks();
}

bool BotMap::has_chunk(int layer, std::int64_t cx, std::int64_t cy) const {
  return chunks_.count({layer, cx, cy}) != 0;
}

// lx and ly are written only when the chunk is known. Flooring keeps them non-negative: with
// chunks of 16 tiles, tile -1 lies in chunk -1 at local index 15.
const BotMap::StoredChunk* BotMap::chunk_for(int layer, const Tile& t, int& lx, int& ly) const {
  const std::int64_t cx = floor_div(t.x, CHUNK_SIZE);
  const std::int64_t cy = floor_div(t.y, CHUNK_SIZE);
  const auto it = chunks_.find({layer, cx, cy});
  if (it == chunks_.end()) return nullptr;
  lx = static_cast<int>(t.x - cx * CHUNK_SIZE);
  ly = static_cast<int>(t.y - cy * CHUNK_SIZE);
  return &it->second;
}

bool BotMap::terrain_open(int layer, const Tile& t) const {
  int lx = 0;
  int ly = 0;
  const StoredChunk* c = chunk_for(layer, t, lx, ly);
  if (c == nullptr) return false;
  // The layers use different data: off layer 0 a tile is closed by code 1 in `tiles`, on layer 0
  // by a 0 among its corners. Short or missing rows count as closed.
  if (layer != 0) {
    return ly < static_cast<int>(c->tiles.size()) && lx < static_cast<int>(c->tiles[ly].size()) &&
           c->tiles[ly][lx] != 1;
  }
  if (ly >= static_cast<int>(c->corners.size()) || lx >= static_cast<int>(c->corners[ly].size()))
    return false;
  const std::vector<int>& corners = c->corners[ly][lx];
  if (corners.size() != 4) return false;
  return std::none_of(corners.begin(), corners.end(), [](int code) { return code == 0; });
}

// Unknown terrain also answers 0, the same as no wall, so this alone does not show that a tile is
// free; `standable` pairs it with `terrain_open`, which rejects unknown chunks.
int BotMap::wall_at(int layer, const Tile& t) const {
  int lx = 0;
  int ly = 0;
  const StoredChunk* c = chunk_for(layer, t, lx, ly);
  if (c == nullptr || ly >= static_cast<int>(c->walls.size()) ||
      lx >= static_cast<int>(c->walls[ly].size())) {
    return 0;
  }
  return c->walls[ly][lx];
}

// Rebuilt from nothing, so tiles of entities that vanished or stopped blocking open up again.
// Tiles learned by bumping are kept in a separate set and survive this.
void BotMap::refresh_entity_blocks() {
  entity_blocked_.clear();
  for (const auto& [id, e] : entities_) {
    const auto box = blocking_box(e);
    if (!box) continue;
    const Tile lo = tile_of(box->cx - box->hx, box->cy - box->hy);
    const Tile hi = tile_of(box->cx + box->hx, box->cy + box->hy);
    for (std::int64_t ty = lo.y; ty <= hi.y; ++ty) {
      for (std::int64_t tx = lo.x; tx <= hi.x; ++tx) {
        // When a box ends exactly on a tile border, `hi` already names the next tile; this test
        // drops it.
        if (box_touches_tile(*box, Tile{tx, ty})) entity_blocked_.insert({e.layer_id, tx, ty});
      }
    }
  }
}

bool BotMap::standable(int layer, const Tile& t) const {
  return terrain_open(layer, t) && wall_at(layer, t) == 0 && !learned_blocked_.count({layer, t.x, t.y}) &&
         !entity_blocked_.count({layer, t.x, t.y});
}

// The start tile itself is not checked, so a walk can begin on a tile that counts as blocked. If
// the goal accepts the start, the path is present but empty.
std::optional<std::vector<Tile>> BotMap::plan(int layer, const Tile& from,
                                              const std::function<bool(const Tile&)>& goal,
                                              int max_nodes) const {
  // Dijkstra with octile costs (10 straight, 14 diagonal); a diagonal step needs
  // both side tiles open so that the straight line between centres stays clear.
  using Node = std::pair<int, Tile>;
  // The standard queue puts the largest element on top; the reversed comparison makes it the
  // cheapest.
  auto later = [](const Node& a, const Node& b) { return a.first > b.first; };
  std::priority_queue<Node, std::vector<Node>, decltype(later)> open(later);
  std::map<Tile, int> cost;
  std::map<Tile, Tile> parent;
  std::map<Tile, bool> standable_cache;
  auto ok = [&](const Tile& t) {
    auto it = standable_cache.find(t);
    if (it != standable_cache.end()) return it->second;
    return standable_cache[t] = standable(layer, t);
  };
  cost[from] = 0;
  open.push({0, from});
  int expanded = 0;
  while (!open.empty() && expanded < max_nodes) {
    const auto [c, t] = open.top();
    open.pop();
    // An improved tile is queued again and its older entry stays behind. A tile queued at 42 (28 +
    // 14) and later at 40 (30 + 10) is expanded at 40, and the entry with 42 is skipped here.
    if (c != cost[t]) continue;
    ++expanded;
    // Tested when a tile is taken out, not when it is queued, because only then is its cost known
    // to be the lowest.
    if (goal(t)) {
      std::vector<Tile> path;
      // Follows parents back to the start, which never gets one since its cost of 0 cannot be
      // beaten.
      for (Tile at = t; at != from; at = parent[at]) path.push_back(at);
      std::reverse(path.begin(), path.end());
      return path;
    }
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const Tile n{t.x + dx, t.y + dy};
        if (!ok(n)) continue;
        if (dx != 0 && dy != 0 && (!ok(Tile{t.x + dx, t.y}) || !ok(Tile{t.x, t.y + dy}))) continue;
        const int nc = c + (dx != 0 && dy != 0 ? 14 : 10);
        auto it = cost.find(n);
        if (it == cost.end() || nc < it->second) {
          cost[n] = nc;
          parent[n] = t;
          open.push({nc, n});
        }
      }
    }
  }
  // Covers both an unreachable goal and a search that used up `max_nodes`; the caller cannot tell
  // them apart.
  return std::nullopt;
}

// The pointer refers into the entity map: later updates change what it shows, and it dangles once
// a state update erases that entity.
const SeenEntity* BotMap::entity(std::int64_t id) const {
  const auto it = entities_.find(id);
  return it == entities_.end() ? nullptr : &it->second;
}

// Distances are straight lines that ignore obstacles, so the first node may be unreachable or a
// longer walk than the next. The pointers live as long as those from `entity`.
std::vector<const SeenEntity*> BotMap::resources(const std::string& resource_type, int layer, double x,
                                                 double y) const {
  std::vector<const SeenEntity*> out;
  for (const auto& [id, e] : entities_) {
    if (e.type == ENTITY_TYPES::RESOURCE && e.layer_id == layer &&
        e.snapshot.get_str("resource_type") == resource_type) {
      out.push_back(&e);
    }
  }
  std::sort(out.begin(), out.end(), [&](const SeenEntity* a, const SeenEntity* b) {
    return std::hypot(a->x - x, a->y - y) < std::hypot(b->x - x, b->y - y);
  });
  return out;
}

}  // namespace morevanth::bot
