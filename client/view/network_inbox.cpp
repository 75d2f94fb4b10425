/*
 * Sorts incoming server messages by type into newest-only slots, one merged chunk message, one
 * folded delta and a queue for the rest. push fills these places; take_snapshots empties the slots
 * and the merged messages, and pop hands out one queued message per call. Three mutexes guard the
 * three groups, and no function here holds two of them at once, so there is no lock order to keep.
 */
#include "client/view/network_inbox.h"

#include <utility>

namespace morevanth {
namespace {

// Gives nothing for a snapshot that is not a map, has no id, or has an id that as_int cannot read.
std::optional<std::int64_t> snapshot_id(const Value& snapshot) {
  const Map* m = snapshot.as_map();
  if (m == nullptr) return std::nullopt;
  const Value* id = m->find("id");
  return id != nullptr ? id->as_int() : std::nullopt;
}

}  // namespace

std::string message_type(const Map& message) {
  return message.get_str("type");
}

std::int64_t message_layer(const Map& message) {
  return message.get_int("layer_id", 0);
}

// Removes are folded before upserts, so an id in both lists of one message ends up present. Upsert
// 7, remove 7, upsert 7 in three messages leaves an empty value and the new snapshot in upserts,
// and 7 in removes.
void PendingStateDelta::merge(Map message) {
  Value* upsert = message.find("upsert");
  Value* remove = message.find("remove");
  const bool replaces = message.get_bool("full", false);
  if (replaces) {
    // The flag stays set for the messages that follow, so later patches build on the replaced set.
    full = true;
    upserts.clear();
    upsert_index.clear();
    removes.clear();
    remove_set.clear();
  }
  if (remove != nullptr && remove->as_array() != nullptr) {
    for (const Value& v : *remove->as_array()) {
      const auto id = v.as_int();
      if (!id) continue;
      if (auto it = upsert_index.find(*id); it != upsert_index.end()) {
        // Removed after an earlier upsert in the same batch: the upsert is void.
        upserts[it->second] = Value();
        // The emptied entry keeps its place, so the indices stored for other ids stay right; a
        // later upsert of this id is appended anew.
        upsert_index.erase(it);
      }
      // After a full message there is no older set to drop ids from.
      if (!full && remove_set.insert(*id).second) removes.push_back(*id);
    }
  }
  if (upsert != nullptr && upsert->as_array() != nullptr) {
    for (Value& v : *upsert->as_array()) {
      const auto id = snapshot_id(v);
      if (!id) {
        upserts.push_back(std::move(v));  // kept so the application can report it
        continue;
      }
      if (auto it = upsert_index.find(*id); it != upsert_index.end()) {
        upserts[it->second] = std::move(v);
      } else {
        upsert_index.emplace(*id, upserts.size());
        upserts.push_back(std::move(v));
      }
    }
  }
  // Erased only now, because upsert and remove point into the message until here.
  message.erase("upsert");
  message.erase("remove");
  message.erase("full");
  top = std::move(message);
  ++merged;
}

void NetworkInbox::push(Map message) {
  const std::string type = message_type(message);
  if (type == "players_update" || type == "state_update" || type == "time_update" ||
      type == "inventory_update") {
    std::lock_guard lock(slots_mutex_);
    std::optional<Map>& slot = type == "players_update" ? players_update_
                               : type == "state_update" ? state_update_
                               : type == "time_update"  ? time_update_
                                                        : inventory_update_;
    slot = std::move(message);
    return;
  }
  if (type == "chunk_data") {
    merge_chunk_data(std::move(message));
    return;
  }
  if (type == "state_delta") {
    std::lock_guard lock(chunk_mutex_);
    if (!pending_delta_) pending_delta_.emplace();
    pending_delta_->merge(std::move(message));
    return;
  }
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(std::move(message));
}

// Takes chunk_mutex_ itself, so the caller must not hold it.
void NetworkInbox::merge_chunk_data(Map message) {
  std::lock_guard lock(chunk_mutex_);
  if (!pending_chunk_data_) {
    pending_chunk_data_ = std::move(message);
    return;
  }
  Map& pending = *pending_chunk_data_;
  Value* into = pending.find("chunks");
  Value* from = message.find("chunks");
  const bool same_layer = message_layer(pending) == message_layer(message);
  if (!same_layer || into == nullptr || from == nullptr || into->as_map() == nullptr ||
      from->as_map() == nullptr) {
    // Another layer (or a shape that cannot merge): the newer message wins whole.
    pending = std::move(message);
    return;
  }
  Map& target = *into->as_map();
  // Only chunks move over; the pending message keeps its other fields from the message that
  // started it.
  for (auto& [key, payload] : *from->as_map()) target.set(key, std::move(payload));
}

std::size_t NetworkInbox::queued() const {
  std::lock_guard lock(queue_mutex_);
  return queue_.size();
}

TakenSnapshots NetworkInbox::take_snapshots() {
  TakenSnapshots taken;
  {
    std::lock_guard lock(chunk_mutex_);
    // A moved-from optional still counts as filled, so exchange puts nullopt in its place;
    // otherwise the next push would merge into an emptied message.
    taken.chunk_data = std::exchange(pending_chunk_data_, std::nullopt);
    taken.state_delta = std::exchange(pending_delta_, std::nullopt);
  }
  std::lock_guard lock(slots_mutex_);
  taken.players_update = std::exchange(players_update_, std::nullopt);
  taken.state_update = std::exchange(state_update_, std::nullopt);
  taken.time_update = std::exchange(time_update_, std::nullopt);
  taken.inventory_update = std::exchange(inventory_update_, std::nullopt);
  return taken;
}

std::optional<Map> NetworkInbox::pop() {
  std::lock_guard lock(queue_mutex_);
  if (queue_.empty()) return std::nullopt;
  Map m = std::move(queue_.front());
  queue_.pop_front();
  return m;
}

void NetworkInbox::clear() {
  {
    std::lock_guard lock(queue_mutex_);
    queue_.clear();
  }
  {
    std::lock_guard lock(chunk_mutex_);
    pending_chunk_data_.reset();
    pending_delta_.reset();
  }
  std::lock_guard lock(slots_mutex_);
  players_update_.reset();
  state_update_.reset();
  time_update_.reset();
  inventory_update_.reset();
}

}  // namespace morevanth
