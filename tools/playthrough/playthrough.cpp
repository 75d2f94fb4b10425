/*
 * Drives a bot through a fixed chain of stages, from gathering materials to taking a smelted
 * ingot, and stops after the stage the caller asked for. run_playthrough holds the order and the
 * result, while Run does the work of each step through the Bot it borrows. The steps of a run
 * share one deadline, one home position and one set of abandoned resource nodes. Order matters:
 * materials for the whole run are gathered first, the smelter is crafted near home and carried,
 * and it is placed only after ore has been mined.
 */
#include "tools/playthrough/playthrough.h"

#include <fmt/core.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>

#include "shared/constants.h"

namespace morevanth::bot {

namespace {

using namespace std::chrono_literals;

constexpr const char* AXE = "tool_scrap_axe";
constexpr const char* PICKAXE = "tool_scrap_pickaxe";

// One item to hold before crafting. The amount is the total the bot must have, not an extra
// quantity to collect, so items already carried count towards it.
struct Need {
  const char* item_id;
  long long amount;
  const char* resource_type;  // what yields it
};

// What each stage needs gathered before its crafting can start.
std::vector<Need> needs_for(Stage until) {
  if (until == Stage::Wood) return {{"resource_wood", 1, "tree"}};
  std::vector<Need> needs = {{"resource_wood", 10, "tree"},
                             {"resource_rusty_sheet_metal", 4, "scrap_pile"},
                             {"resource_fasteners", 4, "scrap_pile"}};
  if (until >= Stage::Smelter) {
    // Replaces the first list instead of adding to it, so sheet metal is 8 in total, not 12.
    needs = {{"resource_wood", 10, "tree"},
             {"resource_rusty_sheet_metal", 8, "scrap_pile"},
             {"resource_fasteners", 4, "scrap_pile"},
             {"resource_old_pipe", 2, "scrap_pile"},
             {"resource_stone", 20, "rock"}};
  }
  // Fuel for the smelter: five pieces of wood burn for one ingot.
  if (until >= Stage::Ingot) needs[0].amount = 15;
  return needs;
}

class Run {
 public:
  // The time budget starts running here, and home is fixed to wherever the bot stands at this
  // moment, so construct this before the bot moves.
  Run(Bot& bot, double budget_s)
      : bot_(bot), deadline_(clock() + budget_s), home_x_(bot.x()), home_y_(bot.y()) {}

  double remaining() const { return deadline_ - clock(); }
  bool out_of_time() const { return remaining() <= 0.0; }
  void say(const std::string& line) {
    fmt::print("[{:7.1f} game min] {}\n", bot_.game_minutes_elapsed(), line);
  }

  // Every pass compares the needs with the current counts and goes for the nearest known node of a
  // wanted type, so surplus or mixed loot is taken into account. Returns false when time runs out,
  // the bot dies or too many searches turn up nothing.
  bool gather(const std::vector<Need>& needs) {
    int explorations = 0;
    while (!out_of_time() && !bot_.dead()) {
      // A set, because several items can come from one resource type: missing sheet metal and
      // fasteners ask for scrap_pile once.
      std::set<std::string> wanted;
      for (const Need& n : needs) {
        if (bot_.count(n.item_id) < n.amount) wanted.insert(n.resource_type);
      }
      if (wanted.empty()) return true;
      const SeenEntity* target = nullptr;
      double best = 1e18;
      for (const std::string& type : wanted) {
        for (const SeenEntity* e : bot_.map().resources(type, bot_.layer(), bot_.x(), bot_.y())) {
          if (given_up_.count(e->id)) continue;
          const double d = std::hypot(e->x - bot_.x(), e->y - bot_.y());
          if (d < best) {
            best = d;
            target = e;
          }
          break;  // nearest of this type
        }
      }
      if (target == nullptr) {
        // The counter covers the whole call and is not reset by a successful harvest: 40
        // explorations are allowed, and needing another one ends the gathering.
        if (++explorations > 40) return false;
        explore();
        continue;
      }
      // Copied out now so that nothing after the harvest has to read through the map's entity
      // pointer.
      const std::int64_t id = target->id;
      const std::string type = target->snapshot.get_str("resource_type");
      say(fmt::format("harvesting {} {} at ({:.0f}, {:.0f})", type, id, target->x, target->y));
      if (!bot_.harvest(id, type == "tree" ? AXE : PICKAXE, std::min(60.0, remaining()))) {
        say(fmt::format("could not harvest {}; trying another", id));
        // Without this the same nearest node would be picked again on the next pass.
        given_up_.insert(id);
      }
      bot_.pump(150ms);  // the loot's inventory update
    }
    return false;
  }

  // Walks some 15 to 25 tiles in a new direction to see more of the world.
  void explore() {
    for (int tries = 0; tries < 8; ++tries) {
      // Eight directions 45 degrees apart, shifted by 0.3 radians: about 17, 62, 107 degrees and
      // so on. The heading carries over between calls, so successive explorations fan out instead
      // of repeating one direction.
      const double angle = (heading_++ % 8) * M_PI / 4.0 + 0.3;
      const double ox = bot_.x();
      const double oy = bot_.feet_y();
      say(fmt::format("exploring towards {:.0f} degrees", angle * 180.0 / M_PI));
      const bool moved = bot_.walk_to(
          [&](const Tile& t) {
            const auto [cx, cy] = tile_centre(t);
            const double dx = cx - ox;
            const double dy = cy - oy;
            const double d = std::hypot(dx, dy);
            // Besides demanding a real move, this keeps the division below away from zero.
            if (d < 480.0) return false;
            // The cosine of the angle between the tile's direction and the heading. Above 0.8
            // means within about 37 degrees, which leaves room to get round obstacles.
            const double along = (dx * std::cos(angle) + dy * std::sin(angle)) / d;
            return along > 0.8;
          },
          std::min(30.0, remaining()));
      bot_.request_chunks_around(3);
      bot_.pump(400ms);
      if (moved) return;
    }
  }

  bool craft(const std::string& recipe) {
    auto result = bot_.craft(recipe);
    // No answer and a refusal both count as failure; the message tells them apart.
    if (!result || !result->get_bool("ok")) {
      say(fmt::format("crafting {} failed: {}", recipe,
                      result ? result->get_str("message_key") : "no answer"));
      return false;
    }
    say(fmt::format("crafted {} x{}", result->get_str("item_id"), result->get_int("quantity")));
    return true;
  }

  // Back to where the character first stood: the base is built there.
  bool return_home() {
    if (std::hypot(bot_.x() - home_x_, bot_.y() - home_y_) < 96.0) return true;
    say(fmt::format("walking back to ({:.0f}, {:.0f})", home_x_, home_y_));
    return bot_.walk_near(home_x_, home_y_, 64.0, std::min(90.0, remaining()));
  }

  // Holes are tried around home, one ring after another: the first at home, then
  // eight spots 200 px out, then sixteen 400 px out.
  bool go_underground() {
    for (int attempt = 1; attempt <= 25 && !out_of_time(); ++attempt) {
      if (attempt > 1) {
        // Attempts 2 to 9 give k 0 to 7, the inner ring in 45 degree steps. Attempts 10 to 25 give
        // k 8 to 23, the outer ring in 22.5 degree steps; attempt 11, for example, lies 400 px out
        // at 22.5 degrees.
        const int k = attempt - 2;
        const double radius = k < 8 ? 200.0 : 400.0;
        const double angle = k < 8 ? k * M_PI / 4.0 : (k - 8) * M_PI / 8.0;
        const double tx = home_x_ + radius * std::cos(angle);
        const double ty = home_y_ + radius * std::sin(angle);
        if (!bot_.walk_near(tx, ty, 48.0, std::min(30.0, remaining()))) continue;
      }
      auto hole = bot_.mark_hole();
      if (!hole) {
        say("no room for a hole here; moving on");
        continue;
      }
      say(fmt::format("drilling hole {} (attempt {})", *hole, attempt));
      auto outcome = bot_.drill(*hole, 40.0);
      if (!outcome) {
        say("drilling got no answer");
        return false;
      }
      if (*outcome == "chat.dig_success") {
        const SeenEntity* h = bot_.map().entity(*hole);
        // Failing to get close is only reported; the descent is still tried.
        if (h != nullptr && !bot_.walk_near(h->x, h->y + PLAYER_FEET_OFFSET_Y, 20.0, 20.0)) {
          say("could not reach the finished hole");
        }
        if (bot_.use_hole(*hole, 15.0)) {
          say(fmt::format("climbed down to layer {} at ({:.0f}, {:.0f})", bot_.layer(), bot_.x(), bot_.y()));
          return true;
        }
        say("the ladder did not take us down");
        return false;
      }
      say("the hole was filled; trying elsewhere");
    }
    return false;
  }

  // Needs the crafted smelter, one resource_metal and five wood in the inventory. Each request
  // waits for a furniture_state reply before the next is sent.
  bool smelt_ingot() {
    auto smelter = bot_.place_furniture("furniture_smelter");
    if (!smelter) {
      say("could not place the smelter");
      return false;
    }
    say(fmt::format("placed smelter {}", *smelter));
    // It opens only for a player whose feet are within 100 px.
    if (const SeenEntity* e = bot_.map().entity(*smelter)) {
      bot_.walk_near(e->x, e->y + PLAYER_FEET_OFFSET_Y, 64.0, std::min(20.0, remaining()));
    }
    bot_.send(Map{{"type", "furniture_open"}, {"entity_id", *smelter}});
    if (!bot_.wait_for("furniture_state", 5s)) {
      say("the smelter did not open");
      return false;
    }
    auto put = [&](const std::string& item, int quantity) {
      // Looked up for each transfer, since the request names a slot and not an item.
      auto slot = bot_.slot_of(item);
      if (!slot) return false;
      bot_.send(Map{{"type", "furniture_transfer"},
                    {"entity_id", *smelter},
                    {"from_source", "player"},
                    {"from_slot", *slot},
                    {"to_source", "furnace"},
                    {"to_slot", -1},
                    {"quantity", quantity}});
      return bot_.wait_for("furniture_state", 5s).has_value();
    };
    if (!put("resource_metal", 1) || !put("resource_wood", 5)) {
      say("could not fill the smelter");
      return false;
    }
    say("smelting one piece of iron ore with five wood");
    // States arriving before the ingot is in the output are passed over; both nested maps may be
    // absent, hence the null checks.
    auto done = bot_.wait_for("furniture_state", 30s, [](const Map& m) {
      const Map* state = m.get_map("state");
      const Map* output = state != nullptr ? state->get_map("output") : nullptr;
      return output != nullptr && output->get_str("item_id") == "ingot_iron";
    });
    if (!done) {
      say("no ingot came out");
      return false;
    }
    bot_.send(Map{{"type", "furniture_transfer"},
                  {"entity_id", *smelter},
                  {"from_source", "furnace"},
                  {"from_slot", 2},
                  {"to_source", "player"},
                  {"to_slot", -1},
                  {"quantity", -1}});
    bot_.wait_for("furniture_state", 5s);
    // The inventory count decides success, so give its update up to two seconds (20 times 100 ms)
    // to arrive.
    for (int i = 0; i < 20 && bot_.count("ingot_iron") == 0; ++i) bot_.pump(100ms);
    bot_.send(Map{{"type", "furniture_close"}, {"entity_id", *smelter}});
    return bot_.count("ingot_iron") > 0;
  }

  // Mines one iron ore node to its end (ore a rock happened to drop does not count).
  bool mine_iron() {
    int explorations = 0;
    while (!out_of_time() && !bot_.dead()) {
      const SeenEntity* ore = nullptr;
      for (const SeenEntity* e : bot_.map().resources("iron_ore", bot_.layer(), bot_.x(), bot_.y())) {
        if (!given_up_.count(e->id)) {
          ore = e;
          break;
        }
      }
      if (ore == nullptr) {
        if (++explorations > 30) return false;
        explore();
        continue;
      }
      const std::int64_t id = ore->id;
      // The baseline for the gain: with 3 metal before and 5 after, the ore gave 2.
      const long long before = bot_.count("resource_metal");
      say(fmt::format("mining iron ore {} at ({:.0f}, {:.0f})", id, ore->x, ore->y));
      if (!bot_.harvest(id, PICKAXE, std::min(90.0, remaining()))) {
        given_up_.insert(id);
        continue;
      }
      for (int i = 0; i < 20 && bot_.count("resource_metal") <= before; ++i) bot_.pump(100ms);
      say(fmt::format("the ore gave {} metal", bot_.count("resource_metal") - before));
      return bot_.count("resource_metal") > before;
    }
    return false;
  }

 private:
  // A steady clock, so changes to the system time do not move the deadline.
  static double clock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  // Borrowed, so the bot must outlive this object.
  Bot& bot_;
  double deadline_;
  double home_x_;
  double home_y_;
  // Ids shared by gather and mine_iron and kept for the whole run.
  std::set<std::int64_t> given_up_;
  int heading_ = 0;
};

}  // namespace

// The match is exact and case-sensitive; an unknown name gives nullopt. Keep the table in step
// with stage_name.
std::optional<Stage> stage_from_name(const std::string& name) {
  static const std::map<std::string, Stage> names = {
      {"wood", Stage::Wood},       {"workbench", Stage::Workbench},
      {"smelter", Stage::Smelter}, {"underground", Stage::Underground},
      {"ore", Stage::Ore},         {"ingot", Stage::Ingot}};
  const auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

const char* stage_name(Stage stage) {
  switch (stage) {
    case Stage::Wood:
      return "wood";
    case Stage::Workbench:
      return "workbench";
    case Stage::Smelter:
      return "smelter";
    case Stage::Underground:
      return "underground";
    case Stage::Ore:
      return "ore";
    case Stage::Ingot:
      return "ingot";
  }
  return "?";
}

PlaythroughResult run_playthrough(Bot& bot, Stage until, double time_budget_s) {
  Run run(bot, time_budget_s);
  PlaythroughResult result;
  // Records the stage and tells the caller whether it was the last one wanted.
  auto reached = [&](Stage s) {
    result.reached = s;
    const std::string what =
        s == Stage::Wood ? std::string("materials gathered") : fmt::format("stage {} done", stage_name(s));
    run.say(fmt::format("{} (health {:.0f})", what, bot.own_snapshot().get_number("health", 100.0)));
    return s == until;
  };
  auto finish = [&]() {
    result.ok = true;
    return result;
  };
  // Leaves the last recorded stage in the result, so the caller sees how far the run got.
  auto fail = [&](std::string why) {
    result.failure = std::move(why);
    run.say("failed: " + result.failure);
    return result;
  };

  if (!run.gather(needs_for(until))) return fail("gathering materials");
  if (reached(Stage::Wood)) return finish();

  if (!run.return_home()) return fail("walking back home");
  if (!run.craft("workbench")) return fail("crafting the workbench");
  if (!bot.place_furniture("furniture_workbench")) return fail("placing the workbench");
  if (reached(Stage::Workbench)) return finish();

  // Crafted while the bot is still by the new workbench; the smelter then travels underground in
  // the inventory.
  if (!run.craft("scrap_smelter")) return fail("crafting the smelter");
  if (reached(Stage::Smelter)) return finish();

  if (!run.go_underground()) return fail("drilling down");
  if (reached(Stage::Underground)) return finish();

  if (!run.mine_iron()) return fail("mining iron ore");
  if (reached(Stage::Ore)) return finish();

  if (!run.smelt_ingot()) return fail("smelting");
  // The return value is not needed, as no stage follows.
  reached(Stage::Ingot);
  return finish();
}

}  // namespace morevanth::bot
