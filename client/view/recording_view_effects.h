// A ViewEffects that writes every call as one line of text ("name arg arg"), so a
// test can assert which reactions the view asked for and in which order.
#pragma once

#include <fmt/format.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/view/view_effects.h"

namespace morevanth {

// The overrides that return nothing each add one line to `calls`. The two queries, has_character
// and has_resource_texture, answer from fields the test sets and leave no line, so asking them
// does not disturb an assertion on the order of calls.
class RecordingViewEffects : public ViewEffects {
 public:
  std::vector<std::string> calls;
  std::set<std::pair<std::string, std::int64_t>> resource_textures;  // what has_resource_texture finds
  // True by default, while `resource_textures` starts empty: a new recorder finds characters but
  // no resource textures.
  bool character_available = true;
  // A copy of the inventory from the latest set_inventory, whose line carries only the name.
  Inventory last_inventory;

  // Calls whose line starts with `prefix`.
  std::vector<std::string> with_prefix(std::string_view prefix) const {
    // Plain text matching: "play_remote_action 7" also finds id 70, so end the prefix with a space
    // to pin a whole argument. An empty prefix returns all lines.
    std::vector<std::string> out;
    for (const auto& c : calls) {
      if (c.starts_with(prefix)) out.push_back(c);
    }
    return out;
  }
  std::size_t count(std::string_view prefix) const { return with_prefix(prefix).size(); }

  void set_sound_biome(const std::string& id) override { add("set_sound_biome {}", id); }
  void play_harvest_sound(const std::string& type, double x, double y) override {
    add("play_harvest_sound {} {} {}", type, x, y);
  }
  void play_harvest_complete_sound(const std::string& type, double x, double y, bool attenuated) override {
    // The flag is written as a word, "attenuated" or "full", unlike the flags of the action calls,
    // which appear as true or false.
    add("play_harvest_complete_sound {} {} {} {}", type, x, y, attenuated ? "attenuated" : "full");
  }
  void update_geiger(int radiation) override { add("update_geiger {}", radiation); }
  void play_death_sound() override { calls.emplace_back("play_death_sound"); }
  bool has_character(std::string_view) const override { return character_available; }
  void play_remote_action(std::int64_t id, std::string_view action, bool restart) override {
    add("play_remote_action {} {} {}", id, action, restart);
  }
  void play_local_action(std::string_view action, bool hold) override {
    add("play_local_action {} {}", action, hold);
  }
  void stop_local_action() override { calls.emplace_back("stop_local_action"); }
  void remove_remote_visuals(std::int64_t id) override { add("remove_remote_visuals {}", id); }
  bool has_resource_texture(const std::string& type, std::int64_t variant) const override {
    return resource_textures.contains({type, variant});
  }
  void remove_resource_sprite(std::int64_t id) override { add("remove_resource_sprite {}", id); }
  void release_chunk_batch(const ChunkKey& k) override {
    // The layer comes first, then the chunk's x and y.
    add("release_chunk_batch {} {} {}", k.layer, k.x, k.y);
  }
  void load_biome_resources(const std::string& id) override { add("load_biome_resources {}", id); }
  void preload_biome_terrain(const std::string& id) override { add("preload_biome_terrain {}", id); }
  void load_static_data() override { calls.emplace_back("load_static_data"); }
  void create_snow_emitter() override { calls.emplace_back("create_snow_emitter"); }
  void remove_snow_emitter() override { calls.emplace_back("remove_snow_emitter"); }
  void enable_fog() override { calls.emplace_back("enable_fog"); }
  void set_inventory(const Inventory& inv) override {
    last_inventory = inv;
    calls.emplace_back("set_inventory");
  }
  void set_known_items(const std::vector<std::string>& items) override {
    // Joined by commas without spaces: items a and b give "set_known_items a,b". An empty list
    // leaves the name with a trailing space.
    add("set_known_items {}", fmt::join(items, ","));
  }
  void add_known_item(const std::string& id) override { add("add_known_item {}", id); }
  // The state map is ignored, so a test can see that a state was applied but not what it held.
  void apply_furniture_state(std::int64_t id, const std::string& furniture_id, const Map&) override {
    add("apply_furniture_state {} {}", id, furniture_id);
  }
  void close_overlay() override { calls.emplace_back("close_overlay"); }

 private:
  // The format string is checked against the argument types when compiling. Calls without
  // arguments append their name directly instead.
  template <class... Args>
  void add(fmt::format_string<Args...> f, Args&&... args) {
    calls.push_back(fmt::format(f, std::forward<Args>(args)...));
  }
};

}  // namespace morevanth
