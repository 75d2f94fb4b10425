/*
 * Turns the feature names in a login into flags that start off, and lists the names a client can
 * announce.
 */
#include "shared/wire_features.h"

#include <algorithm>
#include <string_view>

namespace morevanth {

WireFeatures login_features(const Value& login) {
  WireFeatures out;
  const Map* map = login.as_map();
  if (map == nullptr) return out;
  const Array* list = map->get_array(field::FEATURES);
  if (list == nullptr) return out;
  // Entries skipped below for their type or length still use up a place: of 40 entries, the last 8
  // go unread.
  const std::size_t considered = std::min(list->size(), MAX_LOGIN_FEATURES);
  for (std::size_t i = 0; i < considered; ++i) {
    const std::string* name = (*list)[i].as_str();
    if (name == nullptr || name->size() > MAX_FEATURE_NAME_BYTES) continue;
    if (*name == feature::STATE_DELTA) out.state_delta = true;
    if (*name == feature::COMPACT_PLAYERS) out.compact_players = true;
  }
  return out;
}

std::vector<std::string> supported_wire_features() {
  // A name added here also needs its own comparison in login_features to take effect.
  return {std::string(feature::STATE_DELTA), std::string(feature::COMPACT_PLAYERS)};
}

}  // namespace morevanth
