// Optional wire features a client may ask for in its login (`features`, a list
// of texts). A connection that asks for none is served exactly as always; each
// feature only changes how the same information travels to that connection.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "shared/messages.h"
#include "shared/value.h"

namespace morevanth {

namespace feature {
// `state_delta` messages (changes since the last one) instead of `state_update`.
inline constexpr WireName STATE_DELTA = "state_delta";
// `players_update` with 32-bit floats and default-valued fields left out.
inline constexpr WireName COMPACT_PLAYERS = "compact_players";
}  // namespace feature

// Only this many entries of `features` are looked at, and only names up to
// this length; the rest of a hostile list costs nothing.
inline constexpr std::size_t MAX_LOGIN_FEATURES = 32;
inline constexpr std::size_t MAX_FEATURE_NAME_BYTES = 64;

struct WireFeatures {
  bool state_delta = false;
  bool compact_players = false;

  bool operator==(const WireFeatures&) const = default;
};

// The features a login map asks for. Unknown names, entries that are not
// texts and a `features` value that is not a list are ignored; so is anything
// when the login is not a map.
WireFeatures login_features(const Value& login);

// Every feature this build understands, as a client announces them.
std::vector<std::string> supported_wire_features();

}  // namespace morevanth
