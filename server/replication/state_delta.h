// What a `state_delta` receiver holds. TCP delivers in order, so the server can
// keep, per connection, the encoding of every entity it has sent and answer
// each state pass with only the differences: the entries whose encoding is new
// or changed (`upsert`) and the ids that left the receiver's view (`remove`).
// The first message of a connection and the first after a layer change carry
// the whole list and say so (`full`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace morevanth {

struct StateDeltaChange {
  bool full = false;
  std::vector<std::size_t> upserts;   // positions in the list, ascending
  std::vector<std::int64_t> removes;  // ascending ids
};

// An entry's encoding, shared by every list it is in.
using Encoding = std::shared_ptr<const std::string>;

class StateDeltaMemory {
 public:
  // Compares the receiver's list (ids and encodings, in list order) with what
  // it was last sent, and remembers the list as sent. An encoding counts as
  // unchanged when it is the same object or holds the same bytes. The list
  // points at encodings kept elsewhere: a pass lists thousands, and copying
  // each one's shared pointer would touch its count every time.
  void diff(int layer, const std::vector<std::int64_t>& ids, const std::vector<const Encoding*>& encodings,
            StateDeltaChange& out);

  // Ids the receiver holds now.
  std::size_t size() const { return sent_.size(); }
  bool holds(std::int64_t id) const { return sent_.count(id) != 0; }
  // The encoding of the entity as last sent; null when the receiver does not hold it.
  Encoding held(std::int64_t id) const {
    auto it = sent_.find(id);
    return it == sent_.end() ? nullptr : it->second.bytes;
  }
  // The same for the entry at `position` of a list being put together. Lists
  // mostly come back with the ids in their last places: the last list's entry
  // there answers without a lookup when it names the same id.
  const Encoding& held_at(std::size_t position, std::int64_t id) const;

 private:
  struct Sent {
    Encoding bytes;
    std::uint64_t seen = 0;
  };
  std::optional<int> layer_;
  std::unordered_map<std::int64_t, Sent> sent_;
  std::uint64_t diffs_ = 0;
  // The last list as given (ids and what is held for each, in list order).
  // A receiver's list mostly comes back with the same ids in the same order;
  // then the entries are compared in place, without a lookup per id.
  std::vector<std::int64_t> last_ids_;
  std::vector<Encoding> last_held_;
  bool last_unique_ = false;  // no id was listed twice in the last list
};

}  // namespace morevanth
