// Which item ids each player name has ever obtained. Pairs live in the
// database's discoveries table when there is one, otherwise in memory for the
// life of the server; a per-name cache spares the database the lookups for ids
// already known, which is every pickup after the first few. New pairs are
// written by the next save (begin_save/finish_save), in its one commit: a
// discovery never opens or rolls back a transaction of its own.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/database/database.h"
#include "shared/value.h"

namespace morevanth {

class Database;
class Player;
struct RuleContext;

class Discoveries {
 public:
  // `database` may be null (memory only); it must outlive this object.
  explicit Discoveries(Database* database = nullptr) : database_(database) {}

  // Records the pair; true only when it was not known before. A database
  // failure counts as not new (and is reported on the console).
  bool record(const std::string& username, const std::string& item_id);
  // Every id recorded for the name, sorted ascending. With a database the
  // stored rows are read (a failure yields an empty list).
  std::vector<std::string> items_of(const std::string& username);
  // Drops the cache of a name (a player who left); the records stay.
  void forget_cache(const std::string& username) { cache_.erase(username); }

  // The pairs not yet in a commit; they count as in flight until finish_save.
  std::vector<DiscoveryRow> begin_save();
  // After the save: on failure the in-flight pairs wait for the next one.
  void finish_save(bool committed);

 private:
  // The cached set of a name, read from the database on first use.
  std::set<std::string>* cached(const std::string& username);

  Database* database_;
  std::map<std::string, std::set<std::string>, std::less<>> cache_;
  std::vector<DiscoveryRow> pending_;    // recorded since the last save began
  std::vector<DiscoveryRow> in_flight_;  // in the running save
};

// Offers an item id the player has just obtained: records it and, when new,
// sends `knowledge_update` to the player. Empty ids and nameless players are ignored.
void maybe_discover_and_notify(RuleContext& ctx, Discoveries& discoveries, Player& player,
                               std::string_view item_id);

// Records every id the player holds (main slots and equipment) and builds the
// `knowledge_state` message with the player's whole sorted discovery set.
Map build_knowledge_state(Discoveries& discoveries, const Player& player);
// The same, sent to the player through the rule events (the login sequence).
void send_knowledge_state(RuleContext& ctx, Discoveries& discoveries, const Player& player);

}  // namespace morevanth
