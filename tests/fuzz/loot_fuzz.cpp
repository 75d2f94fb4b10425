// Fuzz target for the biome loot table reader and the drop roll that uses its
// tables. Invariants (abort on violation): a document that is not JSON or not an
// object raises std::runtime_error; nothing else escapes (a malformed entry is
// skipped, not a reason to drop the file); every entry kept
// has an item id and max >= min, a finite chance for bonus drops; a roll yields
// only positive quantities within the entry's bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string_view>

#include "server/entities/biome_loot.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using morevanth::fuzz::check;

using namespace morevanth;

void check_entries(const std::vector<LootEntry>& entries) {
  for (const LootEntry& e : entries) {
    check(!e.item_id.empty());
    check(e.max >= e.min);
    check(std::isfinite(e.chance));
  }
}

bool within_some_entry(const LootTable& table, const std::string& item, std::int64_t q) {
  for (const auto* list : {&table.base_drops, &table.bonus_drops}) {
    for (const LootEntry& e : *list) {
      if (e.item_id == item && q >= e.min && q <= e.max) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  LootTables tables;
  try {
    tables = parse_loot_tables(text);
  } catch (const std::runtime_error&) {
    return 0;
  }
  std::mt19937 rng(7);
  for (const auto& [type, table] : tables) {
    check_entries(table.base_drops);
    check_entries(table.bonus_drops);
    const DropList drops = roll_drops(&table, {}, rng);
    for (const auto& [item, q] : drops) {
      check(q > 0);
      check(within_some_entry(table, item, q));
    }
  }
  return 0;
}
