// The item lookup sits under every stack operation; inventories are changed and
// serialised for every harvest, pickup and craft.
#include <benchmark/benchmark.h>

#include "shared/inventory.h"

namespace morevanth {
namespace {

// Times a lookup by item id, an add and remove pair on a half-filled inventory, and the conversion
// of a full inventory to a map and through JSON and back. The two conversion cases share one
// builder and construct their inventory outside the timed loop.
void BM_GetItemHit(benchmark::State& state) {
  const std::string ids[] = {"resource_wood", "tool_scrap_pickaxe", "armor_chest_scrap", "ingot_iron"};
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the counter over the four ids, which needs their number to be a power of two:
    // 5 & 3 reads ids[1].
    benchmark::DoNotOptimize(get_item(ids[i++ & 3]));
  }
}
BENCHMARK(BM_GetItemHit)->Threads(1)->Threads(2);

void BM_AddAndRemoveItems(benchmark::State& state) {
  Inventory inv;
  for (int slot = 0; slot < 30; slot += 2) inv.set_item_stack(slot, ItemStack("resource_stone", 40));
  for (auto _ : state) {
    benchmark::DoNotOptimize(inv.add_item("resource_wood", 150));
    // Takes out the amount just added, so wood does not pile up from one iteration to the next.
    benchmark::DoNotOptimize(inv.remove_item("resource_wood", 150));
  }
}
BENCHMARK(BM_AddAndRemoveItems);

Inventory full_inventory() {
  Inventory inv;
  for (int slot = 39; slot >= 0; --slot) {
    // Slot 39 gets an axe and slot 38 a stack of 39 metal.
    inv.set_item_stack(slot,
                       slot % 3 == 0 ? ItemStack("tool_scrap_axe") : ItemStack("resource_metal", slot + 1));
  }
  inv.equip_item(EquipmentSlot::HELMET, ItemStack("armor_helmet_scrap"));
  return inv;
}

void BM_InventoryToMap(benchmark::State& state) {
  const Inventory inv = full_inventory();
  for (auto _ : state) benchmark::DoNotOptimize(inventory_to_map(inv));
}
BENCHMARK(BM_InventoryToMap);

void BM_InventoryJsonRoundTrip(benchmark::State& state) {
  const Inventory inv = full_inventory();
  for (auto _ : state) benchmark::DoNotOptimize(inventory_from_json(inventory_to_json(inv)));
}
BENCHMARK(BM_InventoryJsonRoundTrip);

}  // namespace
}  // namespace morevanth

BENCHMARK_MAIN();
