// Saving: every commit is one consistent snapshot. The loop thread copies, at
// one instant, the clock, the player records (connected players and those who
// left since the last commit), the changed entities with the removals since the
// last save, and picks the changed chunks (which keep their contents of that
// instant until written); a worker writes it all and commits once. Nothing
// else writes game state to the database between saves, so a crash at any
// moment leaves the world of one instant: an item moved from a player into a
// chest is in exactly one of the two.
#include <fmt/core.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <ctime>

#include "server/database/world_backup.h"
#include "server/game/game_server.h"
#include "server/game/gameplay_rules.h"
#include "server/game/server_log.h"
#include "server/rules/discovery.h"
#include "shared/inventory.h"

namespace morevanth {

namespace {

using Clock = std::chrono::steady_clock;
// Longest stretch of row copying between two turns of the event loop.
constexpr std::chrono::microseconds PREPARE_SLICE{1000};

// The worker half of a save; a plain callable (not a capturing coroutine lambda).
struct WriteSaveJob {
  GameServer* server;
  std::shared_ptr<PreparedSave> save;
  void (GameServer::*write)(PreparedSave&);
  int operator()() const {
    (server->*write)(*save);
    return 0;
  }
};

struct BackupJob {
  std::filesystem::path database_path;
  std::filesystem::path dir;
  std::time_t when;
  int keep;
  std::string operator()() const { return make_backup(database_path, dir, when, keep).filename().string(); }
};

StoredPlayer stored_from_row(const PlayerRow& row) {
  StoredPlayer p;
  p.player_id = row.id;
  p.username = row.username;
  p.layer_id = row.layer;
  p.x = row.x;
  p.y = row.y;
  p.data = Value(row.data);
  return p;
}

}  // namespace

Map GameServer::build_player_record(const Player& player) const {
  Map record{{"health", player.health},
             {"hunger", player.hunger},
             {"radiation", player.radiation},
             {"cold", player.cold},
             {"layer_id", player.layer_id},
             {"starter_tools_given", player.starter_tools_given},
             {"inventory", inventory_to_map(player.inventory)},
             {"harvest_progress", player.harvest_progress},
             {"deaths", player.deaths},
             {"total_playtime_seconds", player.total_playtime_seconds}};
  record.set("harvesting_target", player.harvesting_target ? Value(*player.harvesting_target) : Value());
  return record;
}

PlayerRow GameServer::player_row(const Player& player) const {
  return PlayerRow{player.id, player.username, player.layer_id,
                   player.x,  player.y,        build_player_record(player)};
}

void GameServer::_save_player(Player& /*player*/) {
  // A connected player is in every save; what is asked for here is that the
  // next commit comes soon.
  request_commit();
}

std::optional<StoredPlayer> GameServer::load_player_record(const std::string& username) {
  if (auto it = departed_players_.find(username); it != departed_players_.end())
    return stored_from_row(it->second);
  if (auto it = committing_players_.find(username); it != committing_players_.end())
    return stored_from_row(it->second);
  return database_->load_player(username);
}

std::shared_ptr<PreparedSave> GameServer::prepare_save(bool force, std::optional<EntitySaveCursor> copied) {
  auto save = std::make_shared<PreparedSave>();
  save->game_time = world_->game_time();
  save->entities =
      copied ? entities_->finish_entity_save(std::move(*copied)) : entities_->prepare_entity_save(force);
  save->chunks = world_->prepare_chunk_save(force);
  for (auto& [name, row] : departed_players_) committing_players_[name] = std::move(row);
  departed_players_.clear();
  for (const auto& [name, row] : committing_players_) save->players.push_back(row);
  for (const auto& [id, session] : sessions_) {
    if (session->cleaned_up) continue;
    if (const Player* p = entities_->get_as<Player>(id)) save->players.push_back(player_row(*p));
  }
  save->accounts = accounts_->begin_save();
  save->discoveries = rules_->discoveries().begin_save();
  return save;
}

void GameServer::write_save(PreparedSave& save) {
  std::lock_guard lock(save_write_mutex_);
  // The shutdown save writes a prepared save itself when its worker is late.
  if (save.written) return;
  save.written = true;
  database_->save_world_metadata(seed_, save.game_time, false);
  world_->write_chunk_save(save.chunks);
  entities_->write_entity_save(save.entities);
  for (const PlayerRow& row : save.players)
    database_->save_player(row.id, row.username, row.layer, row.x, row.y, row.data);
  AccountBook::write(*database_, save.accounts);
  for (const DiscoveryRow& row : save.discoveries)
    database_->save_discovery(row.username, row.item_id, row.discovered_at);
  database_->save_all();
}

void GameServer::request_commit() {
  if (stopped_) return;
  asio::co_spawn(io_, save_world(false, true), asio::detached);
}

asio::awaitable<void> GameServer::save_world(bool force, bool allow_without_players) {
  if (!force && !allow_without_players && sessions_.empty() && departed_players_.empty()) co_return;
  if (stopped_) co_return;
  if (saving_) {
    // The running save copied the world before this request: one more follows.
    save_again_ = true;
    co_return;
  }
  saving_ = true;
  do {
    save_again_ = false;
    const std::uint64_t number = ++saves_started_;
    log_category(DiagnosticCategory::Saves, "💾 Auto-saving world...");
    const auto start = Clock::now();
    try {
      // Entity rows are copied a slice at a time between steps; the save's
      // instant is the step that finishes the copy (it re-copies what changed).
      EntitySaveCursor cursor = entities_->begin_entity_save(force);
      while (!entities_->continue_entity_save(cursor, PREPARE_SLICE)) {
        co_await asio::post(io_, asio::use_awaitable);
        if (stopped_) throw std::runtime_error("server stopping");
      }
      inflight_save_ = prepare_save(force, std::move(cursor));
      auto writing = on_worker(WriteSaveJob{this, inflight_save_, &GameServer::write_save});
      co_await std::move(writing);
      last_good_save_ = number;
      accounts_->finish_save(true);
      rules_->discoveries().finish_save(true);
      log_category(DiagnosticCategory::Saves, "✅ World saved!");
      _cleanup_distant_chunks();
    } catch (const std::exception& e) {
      console_print(std::string("⚠️ Error saving world: ") + e.what());
      // Departed players' records go into the next attempt (unless a newer one came).
      for (auto& [name, row] : committing_players_) departed_players_.try_emplace(name, std::move(row));
      if (inflight_save_) {
        accounts_->finish_save(false);
        rules_->discoveries().finish_save(false);
      }
    }
    committing_players_.clear();
    inflight_save_.reset();
    saves_finished_ = number;
    metrics_.record_autosave(std::chrono::duration<double>(Clock::now() - start).count());
  } while (save_again_ && !stopped_);
  saving_ = false;
}

asio::awaitable<bool> GameServer::commit_now() {
  const std::uint64_t target = saves_started_ + 1;
  auto saving = save_world(false, true);
  co_await std::move(saving);
  asio::steady_timer timer(io_);
  while (saves_finished_ < target && !stopped_) {
    timer.expires_after(std::chrono::milliseconds(5));
    std::error_code ec;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  co_return last_good_save_ >= target;
}

void GameServer::save_before_shutdown() {
  console_print("💾 Saving world before shutdown...");
  try {
    {
      // A save whose worker has not written yet is written first, so that the
      // removals and departed players it holds are not lost.
      std::shared_ptr<PreparedSave> late = inflight_save_;
      if (late) write_save(*late);
    }
    for (auto& [name, row] : committing_players_) departed_players_.try_emplace(name, row);
    committing_players_.clear();
    std::shared_ptr<PreparedSave> last = prepare_save(false);
    write_save(*last);
    committing_players_.clear();
    console_print("✅ World saved successfully!");
  } catch (const std::exception& e) {
    console_print(std::string("⚠️ Error saving world on shutdown: ") + e.what());
  }
}

asio::awaitable<std::optional<std::string>> GameServer::backup_world() {
  if (backup_running_) co_return std::nullopt;
  backup_running_ = true;
  std::optional<std::string> name;
  try {
    auto committing = commit_now();
    const bool committed = co_await std::move(committing);
    if (!committed) throw std::runtime_error("the world could not be saved");
    const std::filesystem::path db_path = std::filesystem::absolute(database_->path());
    auto copying = on_worker(
        BackupJob{db_path, db_path.parent_path() / "backups", std::time(nullptr), env_.backup_keep});
    name = co_await std::move(copying);
    console_print("💾 Backup written: backups/" + *name);
  } catch (const std::exception& e) {
    console_print(std::string("⚠️ Backup failed: ") + e.what());
    name.reset();
  }
  backup_running_ = false;
  co_return name;
}

}  // namespace morevanth
