// A headless game view with recording doubles, a hand-driven clock and a small
// translation table, plus builders for server messages.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "client/view/game_view.h"
#include "client/view/recording_view_effects.h"
#include "client/view/recording_view_requests.h"
#include "client/view/wire_checks.h"

namespace morevanth::testing {

// Replaces {name} placeholders with parameter values; the stand-in for the
// translation table (the view's rules, not the table's, are under test here).
inline std::string fill(std::string text, const Map& params) {
  // Parameters are applied one after another to the text as it stands, so a placeholder brought in
  // by an earlier value can still be filled by a later parameter.
  for (const auto& [name, value] : params) {
    const std::string token = "{" + name + "}";
    // Stays empty for a value that yields neither a string nor an integer; its placeholder is then
    // removed from the text.
    std::string shown;
    if (const auto* s = value.as_str()) {
      shown = *s;
    } else if (const auto i = value.as_int()) {
      shown = std::to_string(*i);
    }
    // The search resumes behind the inserted text, so a value that contains its own token is not
    // expanded again and the loop ends. With n = 5, "{n} wood" becomes "5 wood" and the search
    // goes on from index 1.
    for (std::size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + shown.size())) {
      text.replace(at, token.size(), shown);
    }
  }
  return text;
}

// The view holds pointers to `effects` and `requests` and lambdas that capture `this`, so a
// fixture must stay where it was built: a copied or moved one would hold a view still tied to the
// old object.
struct ViewFixture {
  RecordingViewEffects effects;
  RecordingViewRequests requests;
  double mono = 100.0;
  double wall = 1.7e9;
  std::map<std::string, std::string, std::less<>> table;
  // Declared last on purpose of order: members are built top down and destroyed bottom up, so the
  // doubles, the clock values and the table exist before the view and outlive it.
  GameView view;

  explicit ViewFixture(std::int64_t player_id = 7, std::filesystem::path root = MOREVANTH_SOURCE_DIR)
      : view(deps(std::move(root))) {
    // Runs after the view is constructed, so the view's constructor does not yet see this id in
    // `requests`.
    requests.id = player_id;
  }

  GameViewDeps deps(std::filesystem::path root) {
    GameViewDeps d;
    d.requests = &requests;
    d.effects = &effects;
    // A table entry wins over the caller's fallback; with neither, the key itself is returned
    // without filling placeholders. The table is searched on each call, so a test may add entries
    // after the view exists.
    d.translate = [this](std::string_view key, std::string_view fallback, const Map& params) {
      auto it = table.find(key);
      if (it != table.end()) return fill(it->second, params);
      return fallback.empty() ? std::string(key) : fill(std::string(fallback), params);
    };
    // Both clocks read the fields at the moment of the call, so a test moves time by assigning
    // `mono` or `wall`; time stands still otherwise.
    d.clock = {[this] { return mono; }, [this] { return wall; }};
    d.runtime_root = std::move(root);
    return d;
  }

  void apply(Map m) { view.process_network_message(std::move(m)); }
  GameViewState& s() { return view.state(); }
};

// The player id is fixed at 7, the default id of `ViewFixture`. A fixture built with another id
// disagrees with this message unless the test overwrites the field.
inline Map welcome(double x = 0.0, double y = 0.0, std::string biome = "toxic_wasteland") {
  return Map{{"type", "welcome"}, {"player_id", 7},    {"spawn_x", x},   {"spawn_y", y},
             {"world_seed", 42},  {"biome_id", biome}, {"health", 90.0}, {"max_health", 100.0},
             {"hunger", 80.0},    {"radiation", 5},    {"cold", 0}};
}

inline Map player(std::int64_t id, double x, double y, std::int64_t layer = 0) {
  return Map{{"id", id},
             {"type", 0},
             {"x", x},
             {"y", y},
             {"vx", 0.0},
             {"vy", 0.0},
             {"layer_id", layer},
             {"username", "p" + std::to_string(id)}};
}

inline Map resource(std::int64_t id, double x, double y, std::string type = "tree", std::int64_t layer = 0) {
  return Map{{"id", id},
             {"type", 5},
             {"x", x},
             {"y", y},
             {"vx", 0.0},
             {"vy", 0.0},
             {"layer_id", layer},
             {"resource_type", type},
             {"health", 100},
             {"max_health", 100},
             {"being_harvested", false},
             {"harvest_progress", 0.0},
             {"harvest_time", 3.0},
             {"harvester_id", nullptr},
             {"variant_id", 1}};
}

// `item_id` and `item_type` carry the same string, so a test that needs them to differ must set
// one afterwards.
inline Map item(std::int64_t id, double x, double y, std::string item_id = "resource_wood") {
  return Map{{"id", id},      {"type", 3},          {"x", x},
             {"y", y},        {"vx", 0.0},          {"vy", 0.0},
             {"layer_id", 0}, {"item_id", item_id}, {"item_type", item_id},
             {"quantity", 1}};
}

// Calls that leave out `seq` carry sequence number 1, so a test that depends on the order of
// updates has to pass its own numbers.
inline Map state_update(Array entities, double game_time = 400.0, std::int64_t seq = 1) {
  return Map{{"type", "state_update"},
             {"entities", std::move(entities)},
             {"game_time", game_time},
             {"state_seq", seq}};
}

inline Map stack(std::string id, int qty) {
  return Map{{"item_id", std::move(id)}, {"quantity", qty}};
}

// The inventory map form: main slots given as (slot, stack) pairs in fill order.
inline Map inventory_map(std::vector<std::pair<int, Map>> slots) {
  // Slots become decimal string keys, so slot 3 is stored under "3". Slots that are not given have
  // no key, unlike the equipment below, where an empty place is an explicit null.
  Map items;
  for (auto& [slot, st] : slots) items.set(std::to_string(slot), std::move(st));
  Map equipment;
  for (const char* name : {"helmet", "chest", "legs", "weapon", "tool", "accessory", "jetpack", "shield"}) {
    equipment.set(name, nullptr);
  }
  return Map{{"main_slots", 40},
             {"items", std::move(items)},
             {"equipment", std::move(equipment)},
             {"selected_hotbar_slot", 0}};
}

inline Map inventory_update(Map inventory) {
  return Map{{"type", "inventory_update"}, {"inventory", std::move(inventory)}};
}

}  // namespace morevanth::testing
