// The server's side of one player's inventory: its gameplay dispatcher over a
// small world. Only value types cross this header, so a test can hold the
// client's view beside it (the two programs' chunk keys never meet in one
// source file).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shared/inventory.h"
#include "shared/value.h"

namespace morevanth::testing {

class InventoryServer {
 public:
  InventoryServer();
  ~InventoryServer();

  // Gives the player this inventory; answers the `inventory_update` it sends.
  Map set_inventory(const Inventory& inventory);
  // A decoded request through the gameplay dispatcher: the `inventory_update`
  // the step's flush sends, or nothing when the inventory did not change.
  std::optional<Map> handle(const Map& request);
  const Inventory& inventory() const;
  // Places a piece of furniture ("furniture_chest", "furniture_smelter") on the
  // player's layer; answers its entity id.
  std::int64_t add_furniture(const std::string& furniture_id, double x, double y);
  // The furniture's state as the server keeps it (empty for an unknown id).
  Map furniture_state(std::int64_t entity_id) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace morevanth::testing
