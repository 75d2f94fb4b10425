// Fuzz target for the message dispatcher: a real GameServer over a fresh world in
// a temporary working directory, one player in the entity registry with a
// well-stocked inventory, and its connection on a loopback socket whose other
// end the harness reads and discards. Every decoded map of the input is handed
// to GameServer::handle_message, in order, with the event loop run until that
// message is handled. A map without a text `type` gets one picked by the input's
// first byte, so every handler is reached from small inputs.
//
// Invariants (abort on violation): no handler throws (a hostile message is
// dropped, not reported as an error) or hangs; a ping is answered with exactly
// one pong on the player's connection; the player stays in the registry
// with finite position and vitals within their bounds, on layer 0 or 1; its
// inventory keeps its shape. Sanitizers catch the rest.
//
// Per-input cost is kept small: the player is reset before each input, a
// `chunk_request` is cut to its first four keys, chunks far from the spawn point
// are unloaded now and then, and the whole server is rebuilt once the world has
// grown (new chunks and entities are kept by a world until it is saved).
//
// The harness changes the working directory on its first input: give libFuzzer
// absolute corpus paths.
#include <unistd.h>

#include <array>
#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "server/entities/player.h"
#include "server/game/game_server.h"
#include "shared/constants.h"
#include "shared/messages.h"
#include "shared/protocol.h"
#include "tests/fuzz/fuzz_check.h"

#ifndef MOREVANTH_SOURCE_DIR
#error "MOREVANTH_SOURCE_DIR must name the project root (its assets are linked into the world directory)"
#endif

namespace {

using morevanth::fuzz::check;

using namespace morevanth;

constexpr std::array<std::string_view, 25> TYPES = {"ping",
                                                    "pong",
                                                    "chat",
                                                    "chunk_request",
                                                    "respawn",
                                                    "harvest_start",
                                                    "harvest_cancel",
                                                    "pickup_item",
                                                    "drop_item",
                                                    "inventory_move",
                                                    "use_item",
                                                    "craft_request",
                                                    "place_tile",
                                                    "remove_tile",
                                                    "place_furniture",
                                                    "remove_furniture",
                                                    "furniture_open",
                                                    "furniture_transfer",
                                                    "furniture_close",
                                                    "dig_place",
                                                    "dig_start",
                                                    "dig_cancel",
                                                    "hole_use",
                                                    "move",
                                                    "unknown_type"};

constexpr std::array<std::pair<std::string_view, int>, 14> STOCK = {{{"tool_scrap_axe", 1},
                                                                     {"tool_scrap_pickaxe", 1},
                                                                     {"tool_scrap_drill", 1},
                                                                     {"tool_scrap_hammer", 1},
                                                                     {"resource_wood", 40},
                                                                     {"resource_stone", 40},
                                                                     {"resource_metal", 20},
                                                                     {"furniture_chest", 2},
                                                                     {"furniture_smelter", 1},
                                                                     {"building_scrap_floor", 5},
                                                                     {"building_brick_wall", 5},
                                                                     {"consumable_scrap_canned_food", 3},
                                                                     {"armor_helmet_scrap", 1},
                                                                     {"resource_coal", 10}}};

// Chunks at most this far (in chunks) from the spawn point stay loaded between inputs.
constexpr int KEEP_RADIUS = 2;
constexpr std::size_t REBUILD_AFTER_CHUNKS = 300;
constexpr std::size_t REBUILD_AFTER_ENTITIES = 4000;

class Harness {
 public:
  Harness() {
    ServerCommandLine options;
    options.host = "localhost";  // a local server: chat commands are open to everyone
    options.port = 0;
    options.seed = "fuzz";
    options.new_world = true;
    ServerEnvironmentSettings env;
    env.udp_port = 1;  // never bound: the server is not started
    server_ = std::make_unique<GameServer>(io_, options, env);

    asio::ip::tcp::acceptor acceptor(io_, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    peer_.connect(acceptor.local_endpoint());
    peer_.non_blocking(true);
    session_ = std::make_shared<ClientSession>();
    session_->connection = std::make_shared<TcpConnection>(acceptor.accept());

    std::tie(spawn_x_, spawn_y_) = server_->world().get_spawn_position();
    auto player = std::make_unique<Player>(spawn_x_, spawn_y_, "Fuzz");
    for (const auto& [item, quantity] : STOCK) player->inventory.add_item(item, quantity);
    start_inventory_ = player->inventory;
    player_id_ = server_->entities().add_entity(std::move(player));
    session_->player_id = player_id_;
    session_->username = "Fuzz";
    session_->registered = true;
    run(server_->_ensure_chunks_ready_around_point(spawn_x_, spawn_y_, 0, 1));
  }

  ~Harness() {
    session_->connection->close();
    io_.poll();
  }

  bool worn_out() const {
    return server_->world().loaded_count() > REBUILD_AFTER_CHUNKS ||
           server_->entities().entity_count() > REBUILD_AFTER_ENTITIES;
  }

  void one_input(std::string_view data, std::string_view default_type) {
    reset_player();
    StreamDecoder decoder = Protocol::create_unpacker();
    decoder.feed(data);
    Value object;
    while (decoder.next(object) == DecodeStatus::Ok) {
      Map* message = object.as_map();
      if (message == nullptr) continue;  // the read loop skips anything but a map
      const Value* type = message->find(field::TYPE);
      if (type == nullptr || type->as_str() == nullptr) message->set(field::TYPE, std::string(default_type));
      if (Value* chunks = message->find(field::CHUNKS); chunks != nullptr && chunks->as_array() != nullptr) {
        Array& keys = *chunks->as_array();
        if (keys.size() > 4) keys.resize(4);
      }
      Player* player = server_->entities().get_as<Player>(player_id_);
      check(player != nullptr, "the player is still registered");
      const std::size_t pongs_before = pongs_;
      run(server_->handle_message(session_, player, *message));
      check_player();
      drain_peer();
      if (const std::string* type = message->find(field::TYPE)->as_str(); *type == msg::PING) {
        check(pongs_ == pongs_before + 1, "a ping is answered with one pong");
      }
    }
    if (++inputs_ % 32 == 0) unload_far_chunks();
  }

 private:
  template <typename Awaitable>
  void run(Awaitable awaitable) {
    bool done = false;
    std::exception_ptr error;
    asio::co_spawn(io_, std::move(awaitable), [&](std::exception_ptr e) {
      error = e;
      done = true;
    });
    while (!done) io_.run_one();
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "handler threw: %s\n", e.what());
      }
      std::abort();
    }
  }

  void reset_player() {
    Player* p = server_->entities().get_as<Player>(player_id_);
    check(p != nullptr, "the player is still registered");
    p->x = spawn_x_;
    p->y = spawn_y_;
    p->vx = 0.0;
    p->vy = 0.0;
    p->layer_id = 0;
    p->health = p->max_health;
    p->hunger = MAX_HUNGER;
    p->thirst = p->max_thirst;
    p->radiation = 0.0;
    p->cold = 0.0;
    p->is_dead = false;
    p->harvesting_target.reset();
    p->harvesting_tool_id.reset();
    p->harvest_progress = 0.0;
    p->digging_hole_id.reset();
    p->inventory = start_inventory_;
    server_->entities().refile_entity(player_id_);
  }

  void check_player() {
    const Player* p = server_->entities().get_as<Player>(player_id_);
    check(p != nullptr, "the player is still registered");
    check(std::isfinite(p->x) && std::isfinite(p->y), "finite position");
    check(std::isfinite(p->vx) && std::isfinite(p->vy), "finite velocity");
    check(p->layer_id == 0 || p->layer_id == 1, "layer 0 or 1");
    check(std::isfinite(p->health) && p->health <= p->max_health, "health within bounds");
    check(std::isfinite(p->hunger) && p->hunger >= 0.0 && p->hunger <= MAX_HUNGER, "hunger within bounds");
    check(p->inventory.main_slots() == start_inventory_.main_slots(), "inventory shape kept");
  }

  // Reads what the server wrote to the player, counting its pongs.
  void drain_peer() {
    for (int round = 0; round < 8; ++round) {
      io_.poll();
      std::array<char, 65536> sink{};
      std::error_code ec;
      std::size_t total = 0;
      while (true) {
        const std::size_t n = peer_.read_some(asio::buffer(sink), ec);
        if (ec || n == 0) break;
        peer_decoder_.feed(sink.data(), n);
        total += n;
      }
      Value reply;
      while (peer_decoder_.next(reply) == DecodeStatus::Ok) {
        if (const Map* m = reply.as_map(); m != nullptr && m->get_str(field::TYPE) == msg::PONG) ++pongs_;
      }
      if (total == 0 && session_->connection->queued_bytes() == 0) break;
    }
  }

  void unload_far_chunks() {
    const int cx = static_cast<int>(std::floor(spawn_x_ / CHUNK_PIXELS));
    const int cy = static_cast<int>(std::floor(spawn_y_ / CHUNK_PIXELS));
    server_->world().unload_chunks([&](const ChunkKey& key) {
      return std::llabs(std::int64_t{key.chunk_x} - cx) <= KEEP_RADIUS &&
             std::llabs(std::int64_t{key.chunk_y} - cy) <= KEEP_RADIUS;
    });
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_ = asio::make_work_guard(io_);
  std::unique_ptr<GameServer> server_;
  asio::ip::tcp::socket peer_{io_};
  std::shared_ptr<ClientSession> session_;
  std::int64_t player_id_ = 0;
  double spawn_x_ = 0.0;
  double spawn_y_ = 0.0;
  Inventory start_inventory_{PLAYER_MAIN_SLOTS};
  std::size_t inputs_ = 0;
  StreamDecoder peer_decoder_ = Protocol::create_unpacker();
  std::size_t pongs_ = 0;
};

// The world lives in a temporary directory that holds a link to the project's
// assets; the server reads both relative to the working directory. The
// directory is removed at exit, after the harness (declared later) is gone.
class WorldDirectory {
 public:
  WorldDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morevanth-fuzz-XXXXXX").string();
    check(::mkdtemp(pattern.data()) != nullptr, "temporary directory");
    path_ = pattern;
    std::filesystem::create_directory_symlink(std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets",
                                              path_ / "assets");
    std::filesystem::current_path(path_);
  }
  ~WorldDirectory() {
    std::error_code ec;
    std::filesystem::current_path(path_.parent_path(), ec);
    std::filesystem::remove_all(path_, ec);
  }
  WorldDirectory(const WorldDirectory&) = delete;
  WorldDirectory& operator=(const WorldDirectory&) = delete;

 private:
  std::filesystem::path path_;
};

std::unique_ptr<WorldDirectory> world_directory;
std::unique_ptr<Harness> harness;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (!harness) {
    if (!world_directory) world_directory = std::make_unique<WorldDirectory>();
    harness = std::make_unique<Harness>();
  } else if (harness->worn_out()) {
    harness.reset();
    harness = std::make_unique<Harness>();
  }
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::string_view default_type = size == 0 ? TYPES.back() : TYPES[bytes[0] % TYPES.size()];
  harness->one_input(size == 0 ? input : input.substr(1), default_type);
  return 0;
}
