// A hostile creature. The kind exists in the protocol and the registry, but no
// rule spawns one yet.
#pragma once

#include <string>

#include "server/entities/entity.h"

namespace morevanth {

class Enemy : public Entity {
 public:
  Enemy(double x, double y, std::string enemy_type);

  std::string enemy_type;
  double health = 50.0;
  double damage = 10.0;
  double speed = 100.0;

  void update(double dt) override;

 protected:
  void add_kind_fields(Map& out) const override;
};

}  // namespace morevanth
