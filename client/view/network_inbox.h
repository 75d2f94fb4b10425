// The hand-off of server messages from the transport threads (the connection
// thread for TCP, the UDP receive thread for `players_update`) to the main thread.
//
// Snapshot types keep only their newest message (a flood of snapshots between two
// frames costs one application); `chunk_data` messages of one layer merge into one
// pending message (a message of another layer replaces it, so chunks are never
// stored under the wrong layer); `state_delta` messages merge into one pending
// delta, since every change in them must reach the mirror; everything else waits
// in a first-in-first-out queue. Every slot is guarded by a mutex: producers and
// the main thread never touch a message at the same time, and a merge never lands
// in a message the main thread has already taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "shared/value.h"

namespace morevanth {

// Several `state_delta` messages folded into one: applying it has the effect of
// applying them in order. `top` holds the newest message's other fields.
struct PendingStateDelta {
  Map top;
  bool full = false;                                           // the set is replaced, not patched
  std::vector<Value> upserts;                                  // newest snapshot per id, in first-seen order
  std::unordered_map<std::int64_t, std::size_t> upsert_index;  // id -> index in upserts
  std::vector<std::int64_t> removes;                           // ids to drop before the upserts are applied
  std::unordered_set<std::int64_t> remove_set;
  std::size_t merged = 0;  // messages folded in

  void merge(Map message);
};

// What the main thread takes at the start of a drain.
struct TakenSnapshots {
  std::optional<Map> chunk_data;
  std::optional<Map> players_update;
  std::optional<Map> state_update;
  std::optional<PendingStateDelta> state_delta;
  std::optional<Map> time_update;
  std::optional<Map> inventory_update;
};

class NetworkInbox {
 public:
  // Any thread.
  void push(Map message);
  std::size_t queued() const;

  // Main thread: empties the pending chunk message, the delta and the slots.
  TakenSnapshots take_snapshots();
  // Main thread: the oldest queued message, if any.
  std::optional<Map> pop();
  // Drops everything (a new connection starts from nothing).
  void clear();

 private:
  void merge_chunk_data(Map message);

  mutable std::mutex queue_mutex_;
  std::deque<Map> queue_;

  std::mutex slots_mutex_;
  std::optional<Map> players_update_;
  std::optional<Map> state_update_;
  std::optional<Map> time_update_;
  std::optional<Map> inventory_update_;

  std::mutex chunk_mutex_;
  std::optional<Map> pending_chunk_data_;
  std::optional<PendingStateDelta> pending_delta_;
};

// The `type` text of a message, empty when absent or not a text.
std::string message_type(const Map& message);
// The integer `layer_id` of a message; 0 when missing or not an integer.
std::int64_t message_layer(const Map& message);

}  // namespace morevanth
