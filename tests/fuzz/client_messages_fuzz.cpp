// Fuzz target for the client's application of server messages: every decoded
// map of the input goes to a headless GameView (no window, recording doubles),
// alternately through the transport hand-off plus a drain and directly. A map
// without a text `type` gets one picked from the input, and every map is also
// fed a second time with one field replaced by a hostile value (wrong kind,
// non-finite, huge, a path, a deep or long container), chosen by the input, so
// every message type meets every wrong kind of field even from small seeds.
//
// Invariants (abort on violation): nothing throws out of the view; the player's
// position is finite; the clock stays within a day; the layer is 0 or 1; every
// held chunk is on the current layer; every mirrored entity has a positive id
// and a sane position; chat holds at most 50 bounded lines; the biome id is a
// plain identifier. Sanitizers catch the rest.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "client/view/game_view.h"
#include "client/view/recording_view_effects.h"
#include "client/view/recording_view_requests.h"
#include "client/view/wire_checks.h"
#include "shared/protocol.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using morevanth::fuzz::check;
using namespace morevanth;

constexpr std::array<std::string_view, 21> TYPES = {"welcome",
                                                    "players_update",
                                                    "state_update",
                                                    "state_delta",
                                                    "time_update",
                                                    "chunk_data",
                                                    "inventory_update",
                                                    "knowledge_state",
                                                    "knowledge_update",
                                                    "chat",
                                                    "craft_result",
                                                    "furniture_state",
                                                    "consume_effect",
                                                    "player_left",
                                                    "player_joined",
                                                    "player_death",
                                                    "player_respawn",
                                                    "login_refused",
                                                    "pong",
                                                    "udp_welcome",
                                                    "ping"};

Value hostile_value(std::uint8_t pick) {
  switch (pick % 16) {
    case 0:
      return Value();
    case 1:
      return Value(true);
    case 2:
      return Value(-1);
    case 3:
      return Value(std::numeric_limits<long long>::min());
    case 4:
      return Value(std::numeric_limits<unsigned long long>::max());
    case 5:
      return Value(std::numeric_limits<double>::quiet_NaN());
    case 6:
      return Value(-std::numeric_limits<double>::infinity());
    case 7:
      return Value(1e300);
    case 8:
      return Value("");
    case 9:
      return Value(std::string(3000, '{'));
    case 10:
      return Value("../../../etc/passwd");
    case 11:
      return Value(Array(300, Value(Array{1, 2, 3, 4})));
    case 12: {
      Value deep = Value(Map{});
      for (int i = 0; i < 40; ++i) deep = Value(Map{{"x", deep}, {"id", i}});
      return deep;
    }
    case 13:
      return Value(Bytes{0, 1, 2});
    case 14:
      return Value(Map{{"0,0", Map{{"tiles", Array{1}}}}, {"id", 7}, {"type", 0}});
    default:
      return Value(Array{Map{{"id", 7}, {"type", 0}, {"x", 1e308}}, Map{{"id", 3}, {"type", 5}}});
  }
}

void check_state(const GameView& view) {
  const GameViewState& s = view.state();
  check(std::isfinite(s.player.x) && std::isfinite(s.player.y), "finite player position");
  check(s.player.game_time >= 0.0 && s.player.game_time < 1440.0, "game time within a day");
  check(s.connection.layer() == 0 || s.connection.layer() == 1, "layer 0 or 1");
  for (const auto& [key, chunk] : s.chunks.loaded_chunks) {
    check(key.layer == s.connection.layer(), "chunks on the current layer");
  }
  for (const auto& [id, e] : s.world.entities) {
    check(id > 0 && e != nullptr, "positive entity id");
    check(is_sane_coordinate(e->get_number("x")) && is_sane_coordinate(e->get_number("y")),
          "sane entity position");
  }
  check(s.chat.messages.size() <= 50, "chat history bounded");
  for (const ChatLine& line : s.chat.messages) {
    check(line.text.size() <= MAX_CHAT_TEXT_BYTES && line.username.size() <= MAX_CHAT_NAME_BYTES,
          "chat bounded");
  }
  check(!s.connection.biome_id || is_safe_asset_id(*s.connection.biome_id), "biome id is an identifier");
  check(std::isfinite(s.reconciliation.server_x) && std::isfinite(s.reconciliation.server_y),
        "finite server pos");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 20) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<Value> decoded = Protocol::unpack_stream(bytes);

  RecordingViewEffects effects;
  effects.resource_textures.insert({"tree", 1});
  RecordingViewRequests requests;
  requests.id = 7;
  double clock = 0.0;
  GameViewDeps deps;
  deps.requests = &requests;
  deps.effects = &effects;
  deps.translate = [](std::string_view key, std::string_view fallback, const Map&) {
    return std::string(fallback.empty() ? key : fallback);
  };
  deps.clock = {[&] { return clock += 0.0001; }, [] { return 1.7e9; }};
  deps.runtime_root = MOREVANTH_SOURCE_DIR;
  GameView view(std::move(deps));
  const std::uint8_t seed = size > 0 ? data[0] : 0;
  std::size_t index = 0;
  for (const Value& v : decoded) {
    const Map* m = v.as_map();
    if (m == nullptr) continue;
    Map message = *m;
    const Value* type = message.find("type");
    if (type == nullptr || !type->is_str()) {
      message.set("type", std::string(TYPES[(seed + index) % TYPES.size()]));
    }
    const std::uint8_t pick = data[(index * 7 + 1) % size];
    Map mutated = message;
    if (mutated.size() > 1) {
      auto& entry = *(mutated.begin() + static_cast<std::ptrdiff_t>(1 + pick % (mutated.size() - 1)));
      entry.second = hostile_value(static_cast<std::uint8_t>(pick / 16 + index));
    }
    try {
      if (index % 2 == 0) {
        view.on_network_message(std::move(message));
        view.on_network_message(std::move(mutated));
        view.drain_network_messages();
      } else {
        view.process_network_message(std::move(message));
        view.process_network_message(std::move(mutated));
      }
      clock += 0.3;
      view.manage_chunks();
    } catch (...) {
      check(false, "the view let an exception out");
    }
    check_state(view);
    ++index;
  }
  return 0;
}
