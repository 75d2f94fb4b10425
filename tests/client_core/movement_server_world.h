// The server's side of a world shared with a client view: real chunks,
// entities, collision shapes from the shipped tilesets and the server's move
// correction. Only value types cross this header, so a test can hold the
// client's view beside it (the two programs' chunk keys never meet in one
// source file).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/value.h"

namespace morevanth::testing {

class ServerWorld {
 public:
  ServerWorld();
  ~ServerWorld();

  std::string biome_id() const;
  // Open ground over the chunks [-radius, radius]^2: surface land, or
  // underground floor.
  void make_land(int layer, int radius);
  void set_water(long long tx, long long ty);
  void set_rock(long long tx, long long ty);
  void set_wall(long long tx, long long ty);
  void add_resource(const std::string& type, int variant, double x, double y);
  void add_furniture(const std::string& furniture_id, const std::string& direction, double x, double y);
  void add_hole(double x, double y, std::optional<bool> trough);

  // The wire forms a client receives: chunk payloads by key "x,y", entity snapshots.
  Map chunk_payloads(int layer) const;
  Array entity_snapshots(int layer) const;

  // A player at (x, y) walking at (vx, vy) for `seconds`, corrected after
  // every tick as the server's step does; answers where it ends.
  std::pair<double, double> walk(double x, double y, double vx, double vy, double seconds, int layer = 0,
                                 double tick = 1.0 / 60.0);
  // A player could stand at position (x, y).
  bool standable(double x, double y, int layer = 0) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morevanth::testing
