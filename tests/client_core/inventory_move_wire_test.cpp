// The inventory panel moves a stack locally at once and sends `inventory_move`;
// the server's answer then replaces the local inventory. For random inventories
// and random moves, what the panel shows first must be what the server answers,
// or the stack would jump when the answer arrives. The request is encoded as
// the client's send loop does, decoded by the server's stream decoder and
// handled by the server's gameplay dispatcher; the `inventory_update` comes back
// the same way and is applied by the game view.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "inventory_server.h"
#include "shared/inventory_moves.h"
#include "shared/item_registry.h"
#include "shared/messages.h"
#include "shared/protocol.h"
#include "view_fixture.h"

namespace morevanth {
namespace {

// Bytes as one program writes them, read back by the other's stream decoder.
Map over_the_wire(const Map& message) {
  const std::string bytes = Protocol::pack(message);
  StreamDecoder decoder = Protocol::create_unpacker();
  decoder.feed(bytes.data(), bytes.size());
  Value value;
  EXPECT_EQ(decoder.next(value), DecodeStatus::Ok);
  const Map* map = value.as_map();
  return map != nullptr ? *map : Map{};
}

// A few items of each kind, so merges, swaps and equipment refusals all happen often.
const std::vector<std::string> kMainPool = {
    "resource_wood",           "resource_stone",    "resource_wood",  "consumable_scrap_canned_food",
    "armor_helmet_scrap",      "armor_chest_scrap", "tool_scrap_axe", "tool_scrap_pickaxe",
    "weapon_melee_scrap_sword"};

Inventory random_inventory(std::mt19937& rng) {
  Inventory inv(PLAYER_MAIN_SLOTS);
  std::uniform_int_distribution<int> coin(0, 99);
  std::uniform_int_distribution<std::size_t> pick(0, kMainPool.size() - 1);
  const int fill = coin(rng);  // from nearly empty to nearly full
  for (int s = 0; s < inv.main_slots(); ++s) {
    if (coin(rng) >= fill) continue;
    const ItemPtr item = get_item(kMainPool[pick(rng)]);
    std::uniform_int_distribution<int> quantity(1, item->stack_size);
    // Many stacks near full, so a merge often leaves a rest in the source.
    const int q = coin(rng) < 30 ? item->stack_size - quantity(rng) % 5 : quantity(rng);
    inv.set_item_stack(s, ItemStack(item->item_id, std::max(1, q)));
  }
  for (int e = 0; e < 8; ++e) {
    const EquipmentSlot slot = equipment_slot_at(e);
    if (coin(rng) < 50) continue;
    for (const ItemPtr& item : ITEM_REGISTRY.items()) {
      if (item->equipment_slot == slot) {
        inv.equip_item(slot, ItemStack(item->item_id));
        break;
      }
    }
  }
  return inv;
}

StackLocation random_location(std::mt19937& rng) {
  std::uniform_int_distribution<int> where(0, PLAYER_MAIN_SLOTS + 8 - 1);
  const int n = where(rng);
  if (n < PLAYER_MAIN_SLOTS) return StackLocation::main(n);
  return StackLocation::equipment(equipment_slot_at(n - PLAYER_MAIN_SLOTS));
}

// A source that holds a stack most of the time (what a drag starts from).
StackLocation random_source(std::mt19937& rng, const Inventory& inv) {
  for (int tries = 0; tries < 20; ++tries) {
    const StackLocation loc = random_location(rng);
    if (stack_at(inv, loc) != nullptr) return loc;
  }
  return random_location(rng);
}

TEST(InventoryMoveWire, PanelResultEqualsTheServersAnswer) {
  testing::ViewFixture client;
  testing::InventoryServer server;

  std::mt19937 rng(20261214);
  int accepted = 0;
  int refused = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    // Both sides start from the same inventory, the client's by an update over the wire.
    const Inventory before = random_inventory(rng);
    client.apply(over_the_wire(server.set_inventory(before)));
    ASSERT_EQ(client.view.state().inventory, before);

    const StackLocation src = random_source(rng, before);
    const StackLocation dst = random_location(rng);
    // What the panel shows at once.
    const std::optional<Inventory> local = inventory_after_move(client.view.state().inventory, src, dst);

    // The panel sends only the moves it made; the server must agree either
    // way, so refused moves are sent here too.
    const std::optional<Map> answer = server.handle(over_the_wire(inventory_move_request(src, dst)));
    if (local) {
      ++accepted;
      ASSERT_TRUE(answer) << "the server refused a move the panel made";
      client.apply(over_the_wire(*answer));
      EXPECT_EQ(client.view.state().inventory, *local);
    } else {
      ++refused;
      EXPECT_FALSE(answer) << "the server made a move the panel refused";
      EXPECT_EQ(server.inventory(), before);
    }
  }
  // Both outcomes were exercised in earnest.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 20);
}

}  // namespace
}  // namespace morevanth
