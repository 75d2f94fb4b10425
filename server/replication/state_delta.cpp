#include "server/replication/state_delta.h"

#include <algorithm>
#include <stdexcept>

namespace morevanth {

const Encoding& StateDeltaMemory::held_at(std::size_t position, std::int64_t id) const {
  static const Encoding none;
  // last_held_ is kept (for a list without repeats) in step with sent_.
  if (position < last_held_.size() && last_ids_[position] == id) return last_held_[position];
  auto it = sent_.find(id);
  return it == sent_.end() ? none : it->second.bytes;
}

void StateDeltaMemory::diff(int layer, const std::vector<std::int64_t>& ids,
                            const std::vector<const Encoding*>& encodings, StateDeltaChange& out) {
  if (ids.size() != encodings.size())
    throw std::invalid_argument("StateDeltaMemory: ids and encodings differ");
  out.upserts.clear();
  out.removes.clear();
  out.full = !layer_ || *layer_ != layer;
  layer_ = layer;
  auto unchanged = [](const Encoding& held, const Encoding& now) {
    return held && now && (held == now || *held == *now);
  };
  if (!out.full && last_unique_ && ids == last_ids_) {
    // The same ids as last time, each listed once: nothing left the view and
    // only changed entries are looked up.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const Encoding& now = *encodings[i];
      if (last_held_[i] == now && now) continue;
      // Equal bytes in another object (an entity encoded again without a
      // visible change) are not sent, but held from now on: later passes
      // then compare pointers instead of bytes.
      if (!unchanged(last_held_[i], now)) out.upserts.push_back(i);
      last_held_[i] = now;
      sent_[ids[i]].bytes = now;
    }
    return;
  }
  const std::uint64_t stamp = ++diffs_;
  last_unique_ = true;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto [it, inserted] = sent_.try_emplace(ids[i]);
    Sent& sent = it->second;
    if (sent.seen == stamp) {
      last_unique_ = false;  // listed twice: the first one stands
      continue;
    }
    sent.seen = stamp;
    const Encoding& now = *encodings[i];
    const bool same = !inserted && unchanged(sent.bytes, now);
    if (!same || out.full) out.upserts.push_back(i);
    if (sent.bytes != now) sent.bytes = now;
  }
  last_ids_ = ids;
  last_held_.clear();
  if (last_unique_) {
    last_held_.reserve(ids.size());
    for (std::int64_t id : ids) last_held_.push_back(sent_.find(id)->second.bytes);
  }
  for (auto it = sent_.begin(); it != sent_.end();) {
    if (it->second.seen != stamp) {
      out.removes.push_back(it->first);
      it = sent_.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(out.removes.begin(), out.removes.end());
}

}  // namespace morevanth
