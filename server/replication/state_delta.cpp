#include "server/replication/state_delta.h"

#include <algorithm>
#include <stdexcept>

namespace morevanth {

void StateDeltaMemory::diff(int layer, const std::vector<std::int64_t>& ids,
                            const std::vector<std::shared_ptr<const std::string>>& encodings,
                            StateDeltaChange& out) {
  if (ids.size() != encodings.size())
    throw std::invalid_argument("StateDeltaMemory: ids and encodings differ");
  out.upserts.clear();
  out.removes.clear();
  out.full = !layer_ || *layer_ != layer;
  layer_ = layer;
  const std::uint64_t stamp = ++diffs_;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto [it, inserted] = sent_.try_emplace(ids[i]);
    Sent& sent = it->second;
    if (sent.seen == stamp) continue;  // listed twice: the first one stands
    sent.seen = stamp;
    const auto& now = encodings[i];
    const bool same = !inserted && sent.bytes && now && (sent.bytes == now || *sent.bytes == *now);
    if (!same || out.full) out.upserts.push_back(i);
    if (!same) sent.bytes = now;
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
