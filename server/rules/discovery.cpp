/*
 * Tracks first-time finds per player name and tells the player about them. Lookups go through a
 * cached set, filled on first use from the table plus the rows still waiting to be saved. A new id
 * enters the cache at once and, with a database, also a pending list. That list moves to in-flight
 * when a save begins, and is dropped or put back when the save ends, so begin_save and finish_save
 * belong together.
 */
#include "server/rules/discovery.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "server/database/database.h"
#include "server/entities/player.h"
#include "server/rules/rule_context.h"
#include "shared/console.h"
#include "shared/messages.h"

namespace morevanth {

namespace {

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Answers null when the table could not be read, which callers must tell apart from an empty set.
// The pointer refers into cache_ and stays valid until that name is erased, as items_of and
// forget_cache do.
std::set<std::string>* Discoveries::cached(const std::string& username) {
  auto it = cache_.find(username);
  if (it != cache_.end()) return &it->second;
  std::set<std::string> known;
  if (database_ != nullptr) {
    try {
      for (std::string& id : database_->load_discoveries(username)) known.insert(std::move(id));
    } catch (const std::exception& e) {
      // Not cached: the next offer asks the database again.
      console_print(std::string("⚠️ Failed to read discoveries of ") + username + ": " + e.what());
      return nullptr;
    }
  }
  // Pairs waiting for a save are known already, though not in the table yet.
  for (const auto* rows : {&pending_, &in_flight_}) {
    for (const DiscoveryRow& row : *rows) {
      if (row.username == username) known.insert(row.item_id);
    }
  }
  return &cache_.emplace(username, std::move(known)).first->second;
}

bool Discoveries::record(const std::string& username, const std::string& item_id) {
  if (username.empty() || item_id.empty()) return false;
  std::set<std::string>* known = cached(username);
  // Without a readable table nothing can be told apart: offered again later.
  if (known == nullptr) return false;
  if (known->count(item_id) != 0) return false;
  // The cache is updated before any save, so a second offer of the same id is refused at once.
  known->insert(item_id);
  if (database_ != nullptr) pending_.push_back(DiscoveryRow{username, item_id, unix_now()});
  return true;
}

std::vector<DiscoveryRow> Discoveries::begin_save() {
  // Appends to in_flight_ instead of replacing it, so rows of a save that was not finished are
  // handed out again. The caller gets a copy; the originals stay here for cached() to merge and
  // finish_save to settle.
  for (DiscoveryRow& row : pending_) in_flight_.push_back(std::move(row));
  pending_.clear();
  return in_flight_;
}

void Discoveries::finish_save(bool committed) {
  if (!committed) {
    // Returned rows land behind pairs recorded during the save and keep their original timestamps.
    for (DiscoveryRow& row : in_flight_) pending_.push_back(std::move(row));
  }
  in_flight_.clear();
}

std::vector<std::string> Discoveries::items_of(const std::string& username) {
  if (username.empty()) return {};
  if (database_ != nullptr) {
    // Read back from storage: another server process or an earlier failure may
    // have left the cache behind the table.
    cache_.erase(username);
  }
  const std::set<std::string>* known = cached(username);
  if (known == nullptr) return {};
  return {known->begin(), known->end()};
}

void maybe_discover_and_notify(RuleContext& ctx, Discoveries& discoveries, Player& player,
                               std::string_view item_id) {
  if (item_id.empty() || player.username.empty()) return;
  const std::string id(item_id);
  if (!discoveries.record(player.username, id)) return;
  ctx.events.send_to_player(player.id, Map{{field::TYPE, msg::KNOWLEDGE_UPDATE}, {field::ITEM_ID, id}});
}

// Held ids are recorded before the list is read, so the reply already contains them. They go
// straight to record(), without a knowledge_update for each; the full list makes that message
// unnecessary.
Map build_knowledge_state(Discoveries& discoveries, const Player& player) {
  std::set<std::string> held;
  for (const auto& [slot, stack] : player.inventory.items()) {
    if (!stack.item_id.empty()) held.insert(stack.item_id);
  }
  for (int i = 0; i < EQUIPMENT_SLOT_COUNT; ++i) {
    const auto& stack = player.inventory.get_equipped(equipment_slot_at(i));
    if (stack && !stack->item_id.empty()) held.insert(stack->item_id);
  }
  for (const std::string& id : held) discoveries.record(player.username, id);
  std::vector<std::string> items = discoveries.items_of(player.username);
  std::sort(items.begin(), items.end());
  Array list;
  list.reserve(items.size());
  for (std::string& id : items) list.emplace_back(std::move(id));
  return Map{{field::TYPE, msg::KNOWLEDGE_STATE}, {field::ITEMS, std::move(list)}};
}

void send_knowledge_state(RuleContext& ctx, Discoveries& discoveries, const Player& player) {
  ctx.events.send_to_player(player.id, build_knowledge_state(discoveries, player));
}

}  // namespace morevanth
