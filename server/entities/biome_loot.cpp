/*
 * Loads loot tables per biome from JSON on first request, caches the outcome, and rolls drops from
 * them. find_table() checks the biome id, reads the file or the cache through tables_for(), and
 * looks up the resource type; its result, null included, can go straight to roll_drops(), which
 * falls back to built-in ranges. A malformed entry is skipped alone, while a file that fails to
 * parse leaves its biome without tables.
 */
#include "server/entities/biome_loot.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "shared/console.h"

namespace morevanth {

namespace {

using nlohmann::json;

std::optional<std::int64_t> json_whole_number(const json& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    // The bound lies just below 2 to the power 53, the range in which a double holds each whole
    // number exactly, so the cast is exact.
    const double d = v.get<double>();
    // Integral floats (3.0) are accepted; fractions and huge values are not.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.0e15) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

// A missing field keeps its default, but a present field of the wrong kind rejects the entry, so a
// typo does not quietly become a default quantity or chance.
std::optional<LootEntry> parse_entry(const json& entry, bool bonus) {
  if (!entry.is_object()) return std::nullopt;
  auto item = entry.find("item");
  if (item == entry.end() || !item->is_string() || item->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  LootEntry out;
  out.item_id = item->get<std::string>();
  if (auto it = entry.find("min"); it != entry.end()) {
    auto v = json_whole_number(*it);
    if (!v) return std::nullopt;
    out.min = *v;
  }
  out.max = out.min;
  if (auto it = entry.find("max"); it != entry.end()) {
    auto v = json_whole_number(*it);
    if (!v) return std::nullopt;
    // Never below min: min 3 with max 1 becomes 3 to 3. Without a max, the quantity is fixed at
    // min.
    out.max = std::max(out.min, *v);
  }
  if (bonus) {
    if (auto it = entry.find("chance"); it != entry.end()) {
      if (!it->is_number() || !std::isfinite(it->get<double>())) return std::nullopt;
      out.chance = it->get<double>();
    }
  }
  return out;
}

std::vector<LootEntry> parse_list(const json& table, const char* key, bool bonus) {
  std::vector<LootEntry> out;
  auto it = table.find(key);
  if (it == table.end() || !it->is_array()) return out;
  for (const json& entry : *it) {
    if (auto parsed = parse_entry(entry, bonus)) out.push_back(std::move(*parsed));
  }
  return out;
}

// Biome ids name a folder; anything that could step outside assets/biomes is
// treated as a biome without loot.
bool is_safe_biome_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Both ends are inclusive. Equal bounds return without drawing from rng, so fixed quantities do
// not advance its sequence.
std::int64_t roll_quantity(std::int64_t min, std::int64_t max, std::mt19937& rng) {
  if (max <= min) return min;
  return std::uniform_int_distribution<std::int64_t>(min, max)(rng);
}

}  // namespace

// Throws only for text that does not parse or whose top level is not an object. A missing
// resources object gives an empty result, and a resource whose value is not an object is skipped.
LootTables parse_loot_tables(std::string_view json_text) {
  json doc;
  try {
    doc = json::parse(json_text.begin(), json_text.end());
  } catch (const json::exception& e) {
    // Not only syntax errors: a number too large for a double is one too.
    throw std::runtime_error(e.what());
  }
  if (!doc.is_object()) throw std::runtime_error("loot file is not a JSON object");
  LootTables tables;
  auto resources = doc.find("resources");
  if (resources == doc.end() || !resources->is_object()) return tables;
  for (const auto& [resource_type, table] : resources->items()) {
    if (!table.is_object()) continue;
    tables[resource_type] =
        LootTable{parse_list(table, "base_drops", false), parse_list(table, "bonus_drops", true)};
  }
  return tables;
}

BiomeLoot::BiomeLoot(std::filesystem::path base_dir) : base_dir_(std::move(base_dir)) {}

int BiomeLoot::files_read() const {
  std::lock_guard lock(mutex_);
  return files_read_;
}

// The pointer leads into the cache and is used after the mutex is released, so stored tables must
// not be altered, moved or erased while callers may hold one.
const LootTable* BiomeLoot::find_table(std::string_view biome_id, std::string_view resource_type) {
  const LootTables* tables = tables_for(biome_id);
  if (tables == nullptr) return nullptr;
  auto it = tables->find(resource_type);
  return it == tables->end() ? nullptr : &it->second;
}

const LootTables* BiomeLoot::tables_for(std::string_view biome_id) {
  if (!is_safe_biome_id(biome_id)) return nullptr;
  // Held through the file read as well, so two threads asking for a new biome cannot both load it;
  // the second waits and finds the cached result.
  std::lock_guard lock(mutex_);
  // An entry without a value records a missing or failed file. It is not retried, so a file added
  // later goes unseen by this object.
  if (auto it = by_biome_.find(std::string(biome_id)); it != by_biome_.end()) {
    return it->second ? &*it->second : nullptr;
  }
  const std::filesystem::path relative = std::filesystem::path("assets") / "biomes" / biome_id / "loot.json";
  const std::filesystem::path path = base_dir_.empty() ? relative : base_dir_ / relative;
  std::optional<LootTables> loaded;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    // Counted before opening, so failed reads are included but missing files and cache hits are
    // not.
    ++files_read_;
    try {
      std::ifstream in(path, std::ios::binary);
      if (!in) throw std::runtime_error("cannot open file");
      std::ostringstream text;
      text << in.rdbuf();
      if (!in.good() && !in.eof()) throw std::runtime_error("read error");
      loaded = parse_loot_tables(text.str());
    } catch (const std::exception& e) {
      console_print("⚠️ Failed to load biome loot table " + path.string() + ": " + e.what());
      loaded.reset();
    }
  }
  auto [it, inserted] = by_biome_.emplace(std::string(biome_id), std::move(loaded));
  return it->second ? &*it->second : nullptr;
}

// Base entries are each rolled, bonus entries first have to pass their chance, and the built-in
// ranges serve only when the table gives nothing. Repeated items stay separate drops.
DropList roll_drops(const LootTable* table, std::span<const DropRange> builtin, std::mt19937& rng) {
  DropList drops;
  if (table != nullptr) {
    for (const LootEntry& entry : table->base_drops) {
      const std::int64_t q = roll_quantity(entry.min, entry.max, rng);
      // Zero or negative rolls give no drop, so a range of 0 to 3 yields nothing one time in four.
      if (q > 0) drops.emplace_back(entry.item_id, q);
    }
    for (const LootEntry& entry : table->bonus_drops) {
      if (entry.chance <= 0.0) continue;
      // The draw is at least 0 and below 1, so chance 0.25 passes for draws under 0.25. A chance
      // of 1 or more passes without a draw.
      if (entry.chance < 1.0 && std::uniform_real_distribution<double>(0.0, 1.0)(rng) >= entry.chance)
        continue;
      const std::int64_t q = roll_quantity(entry.min, entry.max, rng);
      if (q > 0) drops.emplace_back(entry.item_id, q);
    }
    // An existing table whose rolls all came to nothing also falls through, so a table cannot
    // express "no drop" while built-in ranges are supplied.
    if (!drops.empty()) return drops;
  }
  for (const DropRange& drop : builtin) {
    const std::int64_t q = roll_quantity(drop.min, drop.max, rng);
    if (q > 0) drops.emplace_back(std::string(drop.item_id), q);
  }
  return drops;
}

}  // namespace morevanth
