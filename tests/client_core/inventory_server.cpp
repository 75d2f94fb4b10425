/*
 * Runs one player's requests through the gameplay rules over an in-memory world and answers with
 * the inventory message when a change was recorded.
 */
#include "inventory_server.h"

#include "rules2/rules2_support.h"
#include "server/entities/furniture_entity.h"
#include "server/game/gameplay_rules.h"
#include "server/rules/inventory_actions.h"

namespace morevanth::testing {

// Members initialise in declaration order: world needs loop's poster, ctx needs entities, world
// and events, and rules needs ctx.
struct InventoryServer::Impl {
  LoopQueue loop;
  World world{4242, nullptr, nullptr, WorldExecutors{loop.poster(), {}}};
  EntityManager entities;
  rules2::RecordingEvents events;
  RuleContext ctx{entities, world, nullptr, nullptr, events};
  GameplayRules rules{ctx};
  Player* player = nullptr;
};

InventoryServer::InventoryServer() : impl_(std::make_unique<Impl>()) {
  auto p = std::make_unique<Player>(0.0, 0.0, "alice");
  const std::int64_t id = impl_->entities.add_entity(std::move(p));
  // The move left p empty, so the player is fetched back by id; entities owns it.
  impl_->player = impl_->entities.get_as<Player>(id);
}

// Defaulted here because unique_ptr can only delete Impl where its definition is complete.
InventoryServer::~InventoryServer() = default;

Map InventoryServer::set_inventory(const Inventory& inventory) {
  impl_->player->inventory = inventory;
  return inventory_update_message(*impl_->player);
}

std::optional<Map> InventoryServer::handle(const Map& request) {
  // Without this, a change recorded by an earlier request would make a later one that changes
  // nothing answer with an update.
  impl_->events.clear();
  if (!impl_->rules.handle_request(request.get_str(field::TYPE), *impl_->player, request))
    return std::nullopt;
  if (impl_->events.inventory_changes.empty()) return std::nullopt;
  return inventory_update_message(*impl_->player);
}

// The reference shows the live inventory, so copy it to compare before and after a request.
const Inventory& InventoryServer::inventory() const {
  return impl_->player->inventory;
}

std::int64_t InventoryServer::add_furniture(const std::string& furniture_id, double x, double y) {
  return impl_->entities.add_entity(std::make_unique<FurnitureEntity>(x, y, furniture_id));
}

Map InventoryServer::furniture_state(std::int64_t entity_id) const {
  const auto* furniture = impl_->entities.get_as<FurnitureEntity>(entity_id);
  return furniture != nullptr ? furniture->state : Map{};
}

}  // namespace morevanth::testing
