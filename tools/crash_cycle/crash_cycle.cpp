// Crash cycles: a server with players moving wood between their inventories and
// their chests is killed with SIGKILL at random moments (every other kill right
// after a save has started), restarted, and checked each time:
//  - PRAGMA integrity_check of world.db is "ok" and the seed is unchanged;
//  - the world goes on: the restart loads the same world and players log in;
//  - no wood is created or destroyed: inventories plus chests always hold what
//    was given at the start (every commit is one consistent instant);
//  - a player whose disconnect was followed by a finished save gets back
//    exactly the inventory and chest contents it left with.
// Exit status 0 when every cycle passed.
//
//   crash_cycle --cycles 20 --clients 3 [--seed N] [--keep DIR]
#include <fmt/core.h>
#include <signal.h>
#include <sqlite3.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "support/server_process.h"
#include "support/test_client.h"

using namespace morevanth;
using namespace std::chrono_literals;
using morevanth::testing::ServerProcess;
using morevanth::testing::TempDir;
using morevanth::testing::TestClient;

namespace {

// Compared with the "type" field of the entities in a state_update.
constexpr int FURNITURE_TYPE = 7;
// Wood given to each player during set-up. Multiplied by the number of clients it is the total
// that each later check expects: 3 clients make 60.
constexpr int WOOD_EACH = 20;
const std::string WOOD = "resource_wood";

// Failed checks so far; the exit status depends on it being zero.
int failures = 0;

// Only records the failure. Whether the run goes on is up to the caller, so one cycle can report
// several broken rules.
void fail(const std::string& what) {
  std::cout << "❌ " << what << std::endl;
  ++failures;
}

// Wood anywhere inside a JSON value (inventory maps, chest slot arrays).
int wood_in(const nlohmann::json& j) {
  int n = 0;
  if (j.is_object()) {
    // A stack adds its own quantity, and its members are still searched afterwards for nested
    // stacks. Two slots with 12 and 8 wood give 20; a stack whose quantity is not a number adds
    // nothing.
    if (j.contains("item_id") && j["item_id"] == WOOD && j.contains("quantity") && j["quantity"].is_number())
      n += j["quantity"].get<int>();
    for (const auto& [k, v] : j.items()) n += wood_in(v);
  } else if (j.is_array()) {
    for (const auto& v : j) n += wood_in(v);
  }
  return n;
}

// The same count for messages received from the server, so that what a client saw and what the
// file stores can be compared as plain numbers.
int wood_in(const Value& v) {
  int n = 0;
  if (const Map* m = v.as_map()) {
    if (m->get_str("item_id") == WOOD) n += static_cast<int>(m->get_int("quantity"));
    for (const auto& [k, x] : *m) n += wood_in(x);
  } else if (const Array* a = v.as_array()) {
    for (const auto& x : *a) n += wood_in(x);
  }
  return n;
}

// What one reading of world.db found. A wood count of -1 marks a row whose JSON did not parse,
// which keeps it apart from a row that holds no wood.
struct WorldFile {
  std::string integrity;
  std::int64_t seed = 0;
  std::map<std::string, int> player_wood;
  std::map<std::int64_t, int> chest_wood;
  // Unparsable rows enter with their -1, so they lower the sum instead of passing as empty.
  int total() const {
    int n = 0;
    for (const auto& [k, v] : player_wood) n += v;
    for (const auto& [k, v] : chest_wood) n += v;
    return n;
  }
};

// Meant for the time between a kill and the next start, when no server is writing. Problems are
// reported through the result: a file that cannot be opened gives an integrity text other than
// "ok".
WorldFile read_world(const std::filesystem::path& file) {
  WorldFile w;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    w.integrity = "cannot open";
    // SQLite normally hands out a handle even when opening fails, and it has to be released all
    // the same.
    sqlite3_close(db);
    return w;
  }
  // Calls row once per result row. A statement that cannot be prepared yields no rows, so its
  // field keeps the default, such as seed 0 or an empty map; finalizing the null statement then
  // does nothing.
  auto each = [&](const char* sql, auto&& row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) row(st);
    }
    sqlite3_finalize(st);
  };
  auto text = [](sqlite3_stmt* st, int c) {
    const unsigned char* t = sqlite3_column_text(st, c);
    // A NULL column comes back as a null pointer, from which a std::string must not be built.
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  // SQLite answers with the single row "ok" or with one row per problem. The rows are joined, so
  // comparing the text with "ok" covers both cases.
  each("PRAGMA integrity_check", [&](sqlite3_stmt* st) { w.integrity += text(st, 0); });
  each("SELECT seed FROM world WHERE id = 1",
       [&](sqlite3_stmt* st) { w.seed = sqlite3_column_int64(st, 0); });
  each("SELECT username, data_json FROM players", [&](sqlite3_stmt* st) {
    // The last argument turns exceptions off: broken JSON comes back as a discarded value and is
    // stored as -1. A player without an "inventory" entry counts as 0.
    const auto data = nlohmann::json::parse(text(st, 1), nullptr, false);
    w.player_wood[text(st, 0)] =
        data.is_discarded() ? -1 : wood_in(data.value("inventory", nlohmann::json()));
  });
  // Reads all furniture, keyed by entity id; the checks look up each player's chest there through
  // chest_id.
  each("SELECT entity_id, data_json FROM entities WHERE entity_type = 'furniture'", [&](sqlite3_stmt* st) {
    const auto data = nlohmann::json::parse(text(st, 1), nullptr, false);
    w.chest_wood[sqlite3_column_int64(st, 0)] =
        data.is_discarded() ? -1 : wood_in(data.value("state", nlohmann::json()));
  });
  sqlite3_close(db);
  return w;
}

// One player of the run and what it last saw.
struct Player {
  std::string name;
  // Null while the player is offline. The activity loop relies on this to choose between logging
  // in and acting.
  std::unique_ptr<TestClient> client;
  // Set once during set-up; the same id has to be found again after each restart.
  std::int64_t chest_id = 0;
  int wood = 0;        // in its inventory, as last seen
  int chest_wood = 0;  // in its chest, as last seen
  // Slot of a wood stack, empty when the last inventory showed none. transfer needs it as the
  // source when wood goes into the chest.
  std::optional<int> wood_slot;
  double spawn_x = 0.0;
  double spawn_y = 0.0;
};

// Slots are text keys in the message. The first wood stack met is returned, so with wood spread
// over several stacks this names one of them, while Player::wood counts them all.
std::optional<int> wood_slot(const Map& inventory_update) {
  const Map* inv = inventory_update.get_map("inventory");
  const Map* items = inv ? inv->get_map("items") : nullptr;
  if (items == nullptr) return std::nullopt;
  for (const auto& [slot, stack] : *items) {
    if (const Map* s = stack.as_map(); s && s->get_str("item_id") == WOOD) return std::stoi(slot);
  }
  return std::nullopt;
}

// Sets amount and slot from the same message so that they agree. The update must carry an
// "inventory" entry, because the result of find is used directly.
void take_inventory(Player& p, const Map& update) {
  p.wood = wood_in(*update.find("inventory"));
  p.wood_slot = wood_slot(update);
}

// The newest inventory_update within the window, if any.
bool refresh_inventory(Player& p, std::chrono::milliseconds window) {
  std::optional<Map> latest;
  // Later messages overwrite earlier ones. If none arrives in the window, the player keeps its
  // previous figures and the result is false.
  for (auto& m : p.client->collect("inventory_update", window)) latest = std::move(m);
  if (latest) take_inventory(p, *latest);
  return latest.has_value();
}

// The first chat line from SERVER counts as the answer, whatever it says: true means the command
// was answered, not that it was accepted.
bool chat(TestClient& c, const std::string& text) {
  c.send(Map{{"type", "chat"}, {"message", text}});
  return c.wait_for("chat", 10s, [](const Map& m) { return m.get_str("username") == "SERVER"; }).has_value();
}

// Replaces the client with a new connection and takes over spawn point and inventory. A login
// without an inventory within 5 s counts as failed, since the later comparisons need real figures.
bool login(Player& p, int port) {
  p.client = std::make_unique<TestClient>(port);
  auto welcome = p.client->login(p.name);
  if (!welcome) return false;
  p.spawn_x = welcome->get_number("spawn_x");
  p.spawn_y = welcome->get_number("spawn_y");
  auto inv = p.client->wait_for("inventory_update", 5s);
  if (!inv) return false;
  take_inventory(p, *inv);
  refresh_inventory(p, 100ms);
  return true;
}

// The reply is the only source of chest_wood after a login, so this has to follow login before the
// chest figures are compared.
bool open_chest(Player& p) {
  p.client->send(Map{{"type", "furniture_open"}, {"entity_id", p.chest_id}});
  auto state = p.client->wait_for("furniture_state", 5s);
  if (!state) return false;
  p.chest_wood = wood_in(*state->find("state"));
  return true;
}

// Moves `quantity` wood between inventory and chest and waits for both answers.
bool transfer(Player& p, bool into_chest, int quantity) {
  Map req{{"type", "furniture_transfer"}, {"entity_id", p.chest_id}, {"quantity", quantity}, {"to_slot", -1}};
  if (into_chest) {
    // Without a known wood slot there is nothing to ask for; this counts as success and sends no
    // request.
    if (!p.wood_slot) return true;
    req.set("from_source", "player");
    req.set("to_source", "chest");
    req.set("from_slot", *p.wood_slot);
  } else {
    req.set("from_source", "chest");
    req.set("to_source", "player");
    req.set("from_slot", 0);
  }
  p.client->send(req);
  auto state = p.client->wait_for("furniture_state", 5s);
  if (!state) return false;
  // The amount is read from the answer rather than computed from quantity, so the figure stays
  // right if the server moved less than was asked.
  p.chest_wood = wood_in(*state->find("state"));
  refresh_inventory(p, 80ms);
  return true;
}

// Continues one character after each hit, so overlapping matches would count too.
std::size_t count_in(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Gives the player a chest item, then tries positions around (x, y) until a new piece of furniture
// appears. Each of the twelve positions gets 600 ms, so a hopeless search ends after about 7
// seconds. The ids in taken belong to chests placed earlier.
std::optional<std::int64_t> place_chest(Player& p, double x, double y, const std::set<std::int64_t>& taken) {
  if (!chat(*p.client, "/give furniture_chest 1")) return std::nullopt;
  // The offsets start from a point 30 below y in value: for a spawn at (0, 0) the first try is at
  // (64, -30).
  const double feet_y = y - 30.0;
  const std::vector<std::pair<double, double>> offsets = {{64, 0},  {-64, 0},  {0, 64},   {0, -64},
                                                          {64, 64}, {-64, 64}, {64, -64}, {-64, -64},
                                                          {96, 32}, {-96, 32}, {32, 96},  {-32, -96}};
  for (const auto& [dx, dy] : offsets) {
    p.client->send(Map{{"type", "place_furniture"},
                       {"item_id", "furniture_chest"},
                       {"world_x", x + dx},
                       {"world_y", feet_y + dy},
                       {"direction", "S"}});
    for (const auto& update : p.client->collect("state_update", 600ms)) {
      const Array* entities = update.get_array("entities");
      if (entities == nullptr) continue;
      for (const Value& e : *entities) {
        const Map* m = e.as_map();
        // Chests of other players show up in the same updates; without the check against taken,
        // two players would end up sharing one.
        if (m && m->get_int("type") == FURNITURE_TYPE && taken.count(m->get_int("id")) == 0)
          return m->get_int("id");
      }
    }
  }
  return std::nullopt;
}

}  // namespace

// Set-up gives each player a chest and wood and checks the first killed file. Each cycle then
// checks the file, restarts, compares what the players get back, lets them move wood, and kills
// again.
int main(int argc, char** argv) {
  CLI::App app{"Kills the server at random moments and checks the world after each restart"};
  int cycles = 20;
  int clients = 3;
  // Printed at the start so that the same random choices can be requested with --seed. Timing
  // between server and clients still differs from run to run.
  unsigned seed = static_cast<unsigned>(std::random_device{}());
  std::string keep;
  app.add_option("--cycles", cycles, "kills and restarts")->check(CLI::Range(1, 10000));
  app.add_option("--clients", clients, "players moving wood")->check(CLI::Range(1, 8));
  app.add_option("--seed", seed, "random seed of the run (printed)");
  app.add_option("--keep", keep, "copy the world and server logs here at the end");
  CLI11_PARSE(app, argc, argv);
  std::cout << "🔁 crash_cycle: " << cycles << " cycles, " << clients << " clients, seed " << seed
            << std::endl;
  std::mt19937 rng(seed);
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };

  TempDir dir;
  ServerProcess server(dir.path());
  const std::filesystem::path world_file = dir.path() / "world.db";
  std::vector<Player> players(static_cast<std::size_t>(clients));
  for (int i = 0; i < clients; ++i) players[i].name = "Cycler" + std::to_string(i);
  const int total = WOOD_EACH * clients;

  // Set-up: wood and a chest for everyone, committed by the last disconnect.
  if (!server.start({"--new-world", "--seed", "crash-cycles"})) {
    std::cout << server.log();
    fail("server did not start");
    return 1;
  }
  std::set<std::int64_t> chests;
  for (Player& p : players) {
    // The comma operator records the failure first and then returns 1.
    if (!login(p, server.port())) return fail("set-up login of " + p.name), 1;
  }
  for (Player& p : players) {
    // Everyone spawns on the same point; the chests go around it.
    auto id = place_chest(p, p.spawn_x, p.spawn_y, chests);
    if (!id) return fail("cannot place a chest for " + p.name), 1;
    p.chest_id = *id;
    chests.insert(*id);
    if (!chat(*p.client, "/give resource_wood " + std::to_string(WOOD_EACH))) return fail("give"), 1;
    refresh_inventory(p, 300ms);
  }
  // From here the set-up wood has to reach the file through the save that follows the last
  // disconnect.
  for (Player& p : players) p.client.reset();
  {
    // Waits for the save message to appear after the last player's disconnect line. When the 20 s
    // run out the run simply goes on, and the file check below decides.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::string marker = "Player \"" + players.back().name + "\" disconnected";
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string log = server.log();
      const auto at = log.find(marker);
      if (at != std::string::npos && log.find("✅ World saved!", at) != std::string::npos) break;
      std::this_thread::sleep_for(20ms);
    }
  }
  server.kill_hard();
  const WorldFile first = read_world(world_file);
  if (first.integrity != "ok" || first.total() != total)
    return fail("set-up commit: integrity " + first.integrity + ", wood " + std::to_string(first.total())), 1;

  // Players whose contents the next file must hold exactly. All others are covered by the wood
  // total alone.
  std::map<std::string, std::pair<int, int>> confirmed;  // name -> (inventory wood, chest wood)
  for (const Player& p : players) confirmed[p.name] = {WOOD_EACH, 0};
  int kills_in_save = 0;
  std::vector<double> restart_seconds;

  for (int cycle = 1; cycle <= cycles; ++cycle) {
    // The file the kill left behind.
    const WorldFile w = read_world(world_file);
    if (w.integrity != "ok") fail(fmt::format("cycle {}: integrity_check says {}", cycle, w.integrity));
    if (w.seed != first.seed) fail(fmt::format("cycle {}: seed {} became {}", cycle, first.seed, w.seed));
    if (w.total() != total)
      fail(fmt::format("cycle {}: {} wood stored, {} were given", cycle, w.total(), total));
    for (const Player& p : players) {
      if (auto c = confirmed.find(p.name); c != confirmed.end()) {
        // A missing row becomes -1, which cannot equal a real amount, so a vanished player or
        // chest is reported as a mismatch.
        const int stored = w.player_wood.count(p.name) ? w.player_wood.at(p.name) : -1;
        const int stored_chest = w.chest_wood.count(p.chest_id) ? w.chest_wood.at(p.chest_id) : -1;
        if (stored != c->second.first || stored_chest != c->second.second)
          fail(fmt::format("cycle {}: {} left with {}+{} wood (inventory+chest), the file has {}+{}", cycle,
                           p.name, c->second.first, c->second.second, stored, stored_chest));
      }
    }

    const auto t0 = std::chrono::steady_clock::now();
    if (!server.start()) {
      std::cout << server.log();
      fail(fmt::format("cycle {}: restart failed", cycle));
      // Leaves the loop but not the program: the final file check, the --keep copy and the summary
      // still run.
      break;
    }
    restart_seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (server.log().find(fmt::format("Loading existing world (seed: {})", first.seed)) == std::string::npos)
      fail(fmt::format("cycle {}: the restart did not load the same world", cycle));

    for (Player& p : players) {
      if (!login(p, server.port()) || !open_chest(p)) {
        fail(fmt::format("cycle {}: {} cannot log in and open its chest", cycle, p.name));
        continue;
      }
      // The same comparison as on the file, this time through the running server: it covers
      // loading as well as storing.
      if (auto c = confirmed.find(p.name); c != confirmed.end()) {
        if (p.wood != c->second.first || p.chest_wood != c->second.second)
          fail(fmt::format("cycle {}: {} came back with {}+{} wood, left with {}+{}", cycle, p.name, p.wood,
                           p.chest_wood, c->second.first, c->second.second));
      }
    }
    // From now on the contents change again, so only departures of this cycle may be confirmed.
    confirmed.clear();

    // Activity until the kill: every other cycle right after a save starts.
    const bool kill_in_save = cycle % 2 == 0;
    // The log may already hold save messages, so a new one is recognised by a higher count.
    const std::size_t saves_before = count_in(server.log(), "💾 Auto-saving world...");
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(std::uniform_int_distribution<int>(300, 2500)(rng));
    // Contents at departure, waiting for the log to show a save. Only then do they move to
    // confirmed.
    std::map<std::string, std::pair<int, int>> left_with;
    for (int step = 0;; ++step) {
      // Players take turns, one action per step. An offline player returns with probability 0.5;
      // an online one leaves with 0.2 and otherwise moves wood.
      Player& p = players[static_cast<std::size_t>(step) % players.size()];
      if (!p.client) {
        // Once back, the player can move wood again, so the contents noted at its departure no
        // longer bind.
        if (chance(0.5) && login(p, server.port()) && open_chest(p)) left_with.erase(p.name);
      } else if (chance(0.2)) {
        left_with[p.name] = {p.wood, p.chest_wood};
        p.client.reset();
      } else {
        // An empty chest forces a move in and an empty inventory a move out; otherwise the odds
        // are even. With 0 wood in hand and 20 in the chest, between 1 and 20 are taken out.
        const bool into = p.chest_wood == 0 || (p.wood > 0 && chance(0.5));
        const int have = into ? p.wood : p.chest_wood;
        if (have > 0) transfer(p, into, std::uniform_int_distribution<int>(1, have)(rng));
      }
      if (chance(0.05)) server.signal(SIGUSR1);
      if (kill_in_save) {
        // Wants one to three new saves, depending on the step: where step % 3 is 0 the first new
        // one is enough, where it is 2 there must be three.
        if (count_in(server.log(), "💾 Auto-saving world...") >
            saves_before + static_cast<std::size_t>(step % 3)) {
          ++kills_in_save;
          break;
        }
        // Gives up 5 s past the deadline if the awaited save does not start; such a kill is not
        // added to kills_in_save.
        if (std::chrono::steady_clock::now() > deadline + 5s) break;
      } else if (std::chrono::steady_clock::now() > deadline) {
        break;
      }
    }
    server.kill_hard();

    // Which departures the log shows as committed before the kill.
    const std::string log = server.log();
    for (const auto& [name, contents] : left_with) {
      // rfind picks the latest departure. An earlier one could be followed by a save from before
      // the player came back and left again.
      const auto at = log.rfind("Player \"" + name + "\" disconnected");
      if (at != std::string::npos && log.find("✅ World saved!", at) != std::string::npos)
        confirmed[name] = contents;
    }
    // Drops the dead connections, so that each player begins the next cycle with a new login.
    for (Player& p : players) p.client.reset();
    std::cout << fmt::format("   cycle {:>3}: killed {} a save; {} departures confirmed", cycle,
                             kill_in_save ? "during" : "at random, not waiting for", confirmed.size())
              << std::endl;
  }

  // Each cycle checks the file of the kill before it, so the last kill has to be checked here.
  const WorldFile last = read_world(world_file);
  if (last.integrity != "ok" || last.total() != total) fail("final file: integrity or wood total wrong");
  if (!keep.empty()) {
    // Errors while copying go into ec and do not affect the outcome of the run.
    std::error_code ec;
    std::filesystem::create_directories(keep, ec);
    for (const auto& e : std::filesystem::directory_iterator(dir.path(), ec)) {
      if (e.path().filename() != "assets")
        std::filesystem::copy(
            e.path(), keep,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, ec);
    }
  }
  double worst_restart = 0;
  for (double s : restart_seconds) worst_restart = std::max(worst_restart, s);
  std::cout << fmt::format("{} {} cycles, {} killed during a save, {} failures; slowest restart {:.2f}s",
                           failures == 0 ? "✅" : "❌", cycles, kills_in_save, failures, worst_restart)
            << std::endl;
  return failures == 0 ? 0 : 1;
}
