// Per-biome loot tables ("assets/biomes/<biome id>/loot.json") and the drop roll
// of a resource node. Each biome's file is read once per run, on first use; the
// outcome, including a missing or broken file, is kept for the rest of the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/entities/resource_types.h"

namespace morevanth {

struct LootEntry {
  std::string item_id;
  std::int64_t min = 1;
  std::int64_t max = 1;  // already raised to at least `min`
  double chance = 0.0;   // bonus drops only
};

struct LootTable {
  std::vector<LootEntry> base_drops;   // always rolled
  std::vector<LootEntry> bonus_drops;  // rolled with their chance
};

using LootTables = std::map<std::string, LootTable, std::less<>>;    // resource type -> table
using DropList = std::vector<std::pair<std::string, std::int64_t>>;  // (item id, quantity)

// Parses the text of a loot file. Entries that are malformed are skipped one by
// one; a document that is not JSON or not an object raises std::runtime_error.
LootTables parse_loot_tables(std::string_view json_text);

class BiomeLoot {
 public:
  // Loot files are looked up under `base_dir` (the server's working directory
  // when empty).
  explicit BiomeLoot(std::filesystem::path base_dir = {});

  // The table of `resource_type` in the biome's file, or nothing. The pointer
  // stays valid for the life of this object.
  const LootTable* find_table(std::string_view biome_id, std::string_view resource_type);

  // How many loot files were actually opened (each biome at most once).
  int files_read() const;

 private:
  const LootTables* tables_for(std::string_view biome_id);

  std::filesystem::path base_dir_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::optional<LootTables>> by_biome_;
  int files_read_ = 0;
};

// Rolls `table` when there is one; when there is none or every roll came out
// empty, rolls the built-in drops instead. Quantities are uniform over the
// whole numbers min..max; only positive quantities are kept.
DropList roll_drops(const LootTable* table, std::span<const DropRange> builtin, std::mt19937& rng);

}  // namespace morevanth
