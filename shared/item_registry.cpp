/*
 * Holds the item definitions, answers lookups by id and converts definitions to and from maps. A
 * single Registry, built on first use, keeps them in registration order with an index by id.
 * get_item goes through a per-thread LookupMemo, which falls back to the Registry on a miss and
 * empties itself when the generation number has moved. Functions that walk all definitions work on
 * a snapshot of pointers, so they hold no lock while filtering or formatting.
 */
#include "shared/item_registry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "shared/item_table.h"

namespace morevanth {
namespace {

// is_transparent, together with equal_to<>, lets the index be searched with a string_view without
// building a std::string for each lookup.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

using IdIndex = std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>>;

// The registry proper. Readers share the lock; register_item takes it
// exclusively and bumps the generation, which tells every thread's memo to
// forget what it remembered.
class Registry {
 public:
  Registry() {
    // Going through store means a repeated id in the built-in table replaces the earlier
    // definition and keeps its place.
    for (Item& item : builtin_item_definitions()) store(std::move(item));
  }

  void store(Item item) {
    // Allocated before the lock is taken, to keep the exclusive section short.
    auto ptr = std::make_shared<const Item>(std::move(item));
    std::unique_lock lock(mutex_);
    auto it = index_.find(ptr->item_id);
    if (it != index_.end()) {
      // Only the pointer in this place changes. Holders of the old definition keep it alive, and
      // positions stay valid because entries are never erased.
      ordered_[it->second] = std::move(ptr);
    } else {
      // The current size is the position the next push_back will fill. The id must be read before
      // ptr is moved from.
      index_.emplace(ptr->item_id, ordered_.size());
      ordered_.push_back(std::move(ptr));
    }
    // Raised while the lock is still held, so find cannot pair a new definition with the old
    // generation.
    generation_.fetch_add(1, std::memory_order_release);
  }

  // The definition and the generation it was read under.
  std::pair<ItemPtr, std::uint64_t> find(std::string_view id) const {
    std::shared_lock lock(mutex_);
    // Relaxed is enough here: the mutex already orders this read against store.
    const std::uint64_t generation = generation_.load(std::memory_order_relaxed);
    auto it = index_.find(id);
    return {it == index_.end() ? nullptr : ordered_[it->second], generation};
  }

  // Copies pointers, not definitions. Later registrations do not show up in the copy.
  std::vector<ItemPtr> snapshot() const {
    std::shared_lock lock(mutex_);
    return ordered_;
  }

  std::size_t size() const {
    std::shared_lock lock(mutex_);
    return ordered_.size();
  }

  // Read without the lock; acquire pairs with the release in store.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

 private:
  mutable std::shared_mutex mutex_;
  std::vector<ItemPtr> ordered_;
  IdIndex index_;
  std::atomic<std::uint64_t> generation_{0};
};

Registry& registry() {
  // Initialised on the first call, which C++ makes thread-safe, so lookups made during static
  // initialisation also find a filled table.
  static Registry instance;
  return instance;
}

// Memo of the last 256 distinct ids looked up on this thread, absent answers
// included. Kept per thread so that the hot lookup touches no shared lock.
constexpr std::size_t MEMO_CAPACITY = 256;

// A least-recently-used cache: order_ has the latest lookup at the front, and index_ maps each id
// to its list node.
class LookupMemo {
 public:
  ItemPtr get(std::string_view id) {
    Registry& reg = registry();
    if (generation_ != reg.generation()) {
      order_.clear();
      index_.clear();
      // May already be newer than the value just compared. That does no harm, since the memo is
      // empty at this point and find reports its own generation below.
      generation_ = reg.generation();
    }
    if (auto it = index_.find(id); it != index_.end()) {
      // splice relinks the node without moving its string, so the iterators and the keys in index_
      // stay valid.
      order_.splice(order_.begin(), order_, it->second);
      return it->second->second;
    }
    auto [item, generation] = reg.find(id);
    // If the memo stands at generation 60 and a registration makes it 61 before find runs, the
    // answer is current but would sit among older entries. It is returned unsaved, and the next
    // call empties the memo.
    if (generation != generation_) return item;  // registry changed meanwhile: do not remember
    order_.emplace_front(std::string(id), item);
    // The key must view the list's own copy of the id, as the caller's text may be gone after the
    // call.
    index_.emplace(order_.front().first, order_.begin());
    if (order_.size() > MEMO_CAPACITY) {
      // The 257th entry pushes out the oldest. The index entry goes first because its key points
      // into the node being removed.
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return item;
  }

 private:
  using Order = std::list<std::pair<std::string, ItemPtr>>;
  // Differs from the registry's generation on the first lookup, which makes the memo adopt the
  // real one.
  std::uint64_t generation_ = ~std::uint64_t{0};
  Order order_;
  std::unordered_map<std::string_view, Order::iterator> index_;  // keys point into order_
};

bool read_required_str(const Map& map, std::string_view key, std::string& out, std::string* error) {
  const Value* v = map.find(key);
  if (v == nullptr || !v->is_str()) {
    if (error) *error = "missing or non-text '" + std::string(key) + "'";
    return false;
  }
  out = *v->as_str();
  return true;
}

bool read_required_int(const Map& map, std::string_view key, int& out, std::string* error) {
  const Value* v = map.find(key);
  const std::optional<std::int64_t> n = v ? v->as_int() : std::nullopt;
  // Refuses what does not fit an int, where stats are clamped instead.
  if (!n || *n < INT32_MIN || *n > INT32_MAX) {
    if (error) *error = "missing or invalid integer '" + std::string(key) + "'";
    return false;
  }
  out = static_cast<int>(*n);
  return true;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int clamp_to_int(std::int64_t v) {
  if (v < INT32_MIN) return INT32_MIN;
  if (v > INT32_MAX) return INT32_MAX;
  return static_cast<int>(v);
}

// Keys that are missing take the values of a default-constructed ItemStats, so a partial stats map
// is accepted.
ItemStats stats_from_map(const Map& m) {
  ItemStats defaults;
  ItemStats s;
  s.damage = clamp_to_int(m.get_int("damage", defaults.damage));
  s.attack_speed = m.get_number("attack_speed", defaults.attack_speed);
  s.mining_speed = m.get_number("mining_speed", defaults.mining_speed);
  s.armor = clamp_to_int(m.get_int("armor", defaults.armor));
  s.durability = clamp_to_int(m.get_int("durability", defaults.durability));
  s.max_durability = clamp_to_int(m.get_int("max_durability", defaults.max_durability));
  s.range = m.get_number("range", defaults.range);
  return s;
}

}  // namespace

void register_item(Item item) {
  registry().store(std::move(item));
}

ItemPtr get_item(std::string_view item_id) {
  // Each thread builds its memo on its first lookup. The returned pointer shares ownership, so it
  // outlives eviction from the memo.
  thread_local LookupMemo memo;
  return memo.get(item_id);
}

std::vector<ItemPtr> get_items_by_category(ItemCategory category) {
  std::vector<ItemPtr> out;
  for (ItemPtr& item : registry().snapshot()) {
    // Moves out of the temporary snapshot; the registry keeps its own pointers.
    if (item->category == category) out.push_back(std::move(item));
  }
  return out;
}

std::vector<ItemPtr> get_items_by_tier(int tier) {
  std::vector<ItemPtr> out;
  for (ItemPtr& item : registry().snapshot()) {
    if (item->tier == tier) out.push_back(std::move(item));
  }
  return out;
}

std::size_t ItemRegistryView::size() const {
  return registry().size();
}

bool ItemRegistryView::contains(std::string_view item_id) const {
  // Uses the memo, so asking for an unknown id also takes up an entry there.
  return get_item(item_id) != nullptr;
}

std::vector<ItemPtr> ItemRegistryView::items() const {
  return registry().snapshot();
}

std::vector<std::string> ItemRegistryView::ids() const {
  std::vector<std::string> out;
  for (const ItemPtr& item : registry().snapshot()) out.push_back(item->item_id);
  return out;
}

Map item_to_map(const Item& item) {
  Map m{
      {"item_id", item.item_id},
      {"name", item.name},
      {"description", item.description},
      {"category", item_category_name(item.category)},
      {"stack_size", item.stack_size},
      {"equipment_slot", equipment_slot_name(item.equipment_slot)},
      {"tier", item.tier},
  };
  // Left out when absent, so that item_from_map gives back an item without stats rather than one
  // with default stats.
  if (item.stats) {
    const ItemStats& s = *item.stats;
    m.set("stats", Map{{"damage", s.damage},
                       {"attack_speed", s.attack_speed},
                       {"mining_speed", s.mining_speed},
                       {"armor", s.armor},
                       {"durability", s.durability},
                       {"max_durability", s.max_durability},
                       {"range", s.range}});
  }
  return m;
}

std::optional<Item> item_from_map(const Map& map, std::string* error) {
  std::string id, name, description, category_name, slot_name;
  int stack_size = 0, tier = 0;
  // Evaluation stops at the first bad key, so error names that one only.
  if (!read_required_str(map, "item_id", id, error) || !read_required_str(map, "name", name, error) ||
      !read_required_str(map, "description", description, error) ||
      !read_required_str(map, "category", category_name, error) ||
      !read_required_str(map, "equipment_slot", slot_name, error) ||
      !read_required_int(map, "stack_size", stack_size, error) ||
      !read_required_int(map, "tier", tier, error)) {
    return std::nullopt;
  }
  const std::optional<ItemCategory> category = item_category_from_name(category_name);
  if (!category) {
    if (error) *error = "unknown category '" + category_name + "'";
    return std::nullopt;
  }
  const std::optional<EquipmentSlot> slot = equipment_slot_from_name(slot_name);
  // A result of NONE is accepted here, unlike in inventory_from_map.
  if (!slot) {
    if (error) *error = "unknown equipment slot '" + slot_name + "'";
    return std::nullopt;
  }
  // add_quantity caps stacks at this number; 0 would leave no room for a single item.
  if (stack_size < 1) {
    if (error) *error = "stack_size must be at least 1";
    return std::nullopt;
  }
  std::optional<ItemStats> stats;
  if (const Map* s = map.get_map("stats")) stats = stats_from_map(*s);
  std::optional<std::string> sprite;
  // A sprite that is not text is ignored rather than reported.
  if (const Value* v = map.find("sprite"); v && v->is_str()) sprite = *v->as_str();
  return make_item(std::move(id), std::move(name), std::move(description), *category, stack_size, *slot,
                   stats, std::move(sprite), tier, std::nullopt);
}

std::string item_registry_listing() {
  // One snapshot serves the count and the tiers, so they agree even during registrations. Items
  // outside tiers 1 to 4 are counted but not listed.
  const std::vector<ItemPtr> items = registry().snapshot();
  std::ostringstream out;
  out << "Item registry: " << items.size() << " items\n";
  for (int tier = 1; tier <= 4; ++tier) {
    bool header = false;
    for (const ItemPtr& item : items) {
      if (item->tier != tier) continue;
      // The heading waits for the first match, so an empty tier prints nothing.
      if (!header) {
        out << "Tier " << tier << ":\n";
        header = true;
      }
      out << "  " << item->name << " (" << item_category_name(item->category) << ")";
      if (item->stats) out << " damage " << item->stats->damage << ", armor " << item->stats->armor;
      out << "\n";
    }
  }
  return out.str();
}

}  // namespace morevanth
