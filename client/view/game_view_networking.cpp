// The hand-off of server messages, the per-frame drain and the messages that
// touch one small part of the state (chat, crafting results, death, knowledge).
#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "client/view/game_view.h"
#include "client/view/wire_checks.h"
#include "shared/console.h"

namespace morevanth {
namespace {

// A level the chat knows; anything else shows as "info".
std::string chat_level(const Map& m) {
  const std::string level = m.get_str("level");
  if (level == "info" || level == "success" || level == "warning" || level == "error") return level;
  return "info";
}

}  // namespace

// Runs one handler and turns any exception into false, so one bad message does not stop the rest
// of the drain. Nothing is rolled back: what the handler changed before it threw stays changed.
template <class Fn>
bool GameView::isolated(std::string_view what, Fn&& fn) {
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    if (log_network_errors_)
      console_print("⚠️ Skipped {}: {}", sanitize_display_text(what, 64), e.what());
  } catch (...) {
    if (log_network_errors_) console_print("⚠️ Skipped {}", sanitize_display_text(what, 64));
  }
  return false;
}

// Only queues the message; the game state changes later, in drain_network_messages.
void GameView::on_network_message(Map message) {
  inbox_.push(std::move(message));
}

// Applies queued messages in order within a count and time budget, then the taken snapshots, which
// fall outside that budget. The report tells how many queued messages were applied, failed or left
// over.
DrainReport GameView::drain_network_messages(DrainBudget budget) {
  DrainReport report;
  const std::size_t queued = inbox_.queued();
  // A backlog raises the limits for this call only. With a limit of 200, 500 queued messages raise
  // it to 800, while 150 leave it at 200.
  if (queued > budget.max_messages) budget.max_messages = std::max<std::size_t>(budget.max_messages, 800);
  if (queued > 1000) budget.time_budget_ms = std::max(budget.time_budget_ms, 6.0);

  // Snapshots are taken before the queue: whatever arrives meanwhile waits a frame.
  TakenSnapshots taken = inbox_.take_snapshots();

  const double start = now();
  while (report.fifo_applied + report.fifo_failed < budget.max_messages) {
    // The clock counts only once a message has been handled, so even a zero time budget moves the
    // queue on by one. Failed messages count too, or a run of bad ones could outlast the budget.
    if ((now() - start) * 1000.0 >= budget.time_budget_ms && report.fifo_applied + report.fifo_failed > 0)
      break;
    std::optional<Map> m = inbox_.pop();
    if (!m) break;
    // The type is copied first because the message itself is moved into the handler.
    const std::string type = message_type(*m);
    if (isolated(type, [&] { process_network_message(std::move(*m)); })) {
      ++report.fifo_applied;
    } else {
      ++report.fifo_failed;
    }
  }
  report.fifo_left = inbox_.queued();

  // Snapshots follow the queue, so a welcome handled above has already cleared the delta base
  // before a state_delta builds on it.
  if (taken.chunk_data)
    isolated("chunk_data", [&] { process_network_message(std::move(*taken.chunk_data)); });
  if (taken.players_update) {
    isolated("players_update", [&] { process_network_message(std::move(*taken.players_update)); });
  }
  if (taken.state_update) {
    // The call stands left of the || so that it runs whatever the flag holds. In the delta step
    // below, the same form keeps the flag true when the full update was applied but the delta
    // fails.
    report.state_applied =
        isolated("state_update", [&] { process_network_message(std::move(*taken.state_update)); }) ||
        report.state_applied;
  }
  if (taken.state_delta) {
    report.state_applied = isolated("state_delta",
                                    [&] {
                                      // The delta is already merged and skips
                                      // process_network_message, so its time is recorded here.
                                      const double t0 = now();
                                      apply_state_delta(*taken.state_delta);
                                      effects_->record_network("state_delta", now() - t0);
                                    }) ||
                           report.state_applied;
  }
  // A state snapshot carries the game time itself.
  if (taken.time_update && !report.state_applied) {
    report.time_applied =
        isolated("time_update", [&] { process_network_message(std::move(*taken.time_update)); });
  }
  // Inventory comes after the state snapshots, because apply_inventory_update needs the harvesting
  // targets they have just set to recognise a finished harvest.
  if (taken.inventory_update) {
    isolated("inventory_update", [&] { process_network_message(std::move(*taken.inventory_update)); });
  }
  // Between a node's entries its harvest goes on: the hits keep their rhythm.
  if (!report.state_applied && !state_.feedback.harvest_progress.empty()) play_remote_harvest_hits(now());
  return report;
}

// Picks the handler by the type string and records the time taken under that type. A handler that
// throws skips the recording, and the exception passes to the caller.
void GameView::process_network_message(Map message) {
  const double t0 = now();
  const std::string type = message_type(message);
  if (type == "welcome") {
    apply_welcome(message);
  } else if (type == "players_update") {
    apply_players_update(message);
  } else if (type == "state_update") {
    apply_state_update(message);
  } else if (type == "state_delta") {
    // A single delta message goes through merge as well, so apply_state_delta has just one input
    // form.
    PendingStateDelta delta;
    delta.merge(std::move(message));
    apply_state_delta(delta);
  } else if (type == "time_update") {
    apply_time_update(message);
  } else if (type == "chunk_data") {
    apply_chunk_data(message);
  } else if (type == "inventory_update") {
    apply_inventory_update(message);
  } else if (type == "knowledge_state") {
    apply_knowledge_state(message);
  } else if (type == "knowledge_update") {
    const std::string id = message.get_str("item_id");
    if (!id.empty() && is_safe_asset_id(id)) {
      auto& known = state_.known_items;
      // The binary search relies on the sorted list that apply_knowledge_state leaves. Adding "b"
      // to "a", "c" puts it between them; an id already present is not inserted again.
      auto it = std::lower_bound(known.begin(), known.end(), id);
      if (it == known.end() || *it != id) known.insert(it, id);
      effects_->add_known_item(id);
    }
  } else if (type == "chat") {
    apply_chat(message);
  } else if (type == "craft_result") {
    apply_craft_result(message);
  } else if (type == "furniture_state") {
    const auto id = int_field(message, "entity_id");
    const Map* st = message.get_map("state");
    if (id && *id > 0 && st != nullptr)
      effects_->apply_furniture_state(*id, message.get_str("furniture_id"), *st);
  } else if (type == "consume_effect") {
    apply_consume_effect(message);
  } else if (type == "player_left") {
    const auto id = int_field(message, "player_id");
    // The local player's own id is skipped, as these visuals belong to remote players.
    if (id && *id > 0 && *id != local_player_id()) effects_->remove_remote_visuals(*id);
  } else if (type == "player_death") {
    apply_player_death(message);
  } else if (type == "player_respawn") {
    apply_player_respawn(message);
  } else if (type == "login_refused") {
    apply_login_refused(message);
  }
  // Anything else (pong, udp_welcome, player_joined, unknown types) changes nothing.
  effects_->record_network(type, now() - t0);
}

void GameView::append_chat(ChatLine line) {
  // Set here for every line, whatever the caller filled in, since the time on screen is counted
  // from it.
  line.received_at = now();
  auto& messages = state_.chat.messages;
  messages.push_back(std::move(line));
  while (messages.size() > state_.chat.history_size) messages.pop_front();
}

// Text comes from the translation key when there is a usable one, otherwise from the received
// message. Both routes are sanitized and cut to the chat limit before the line is stored.
void GameView::apply_chat(const Map& m) {
  ChatLine line;
  line.username = sanitize_display_text(m.get_str("username", "Unknown"), MAX_CHAT_NAME_BYTES);
  const std::string received = sanitize_display_text(m.get_str("message"), MAX_CHAT_TEXT_BYTES);
  line.timestamp = finite_number(m, "timestamp").value_or(clock_.wall());
  line.level = chat_level(m);
  const std::string key = m.get_str("message_key");
  if (!key.empty() && is_safe_translation_key(key)) {
    static const Map no_params;
    const Map* params = m.get_map("message_params");
    // The received text is only ever a plain fallback, never a format string.
    std::string text = translate(key, {}, params != nullptr ? *params : no_params);
    // A translation equal to its key is taken as missing, so the received text is shown instead,
    // unless that is empty.
    if (text == key && !received.empty()) text = received;
    line.text = sanitize_display_text(text, MAX_CHAT_TEXT_BYTES);
  } else {
    line.text = received;
  }
  append_chat(std::move(line));
}

// Reports a crafting result as a chat line from "SYSTEM": "success" with item and quantity, or
// "warning" with the reason.
void GameView::apply_craft_result(const Map& m) {
  const double at = clock_.wall();
  if (m.get_bool("ok", false)) {
    const std::string item_id = m.get_str("item_id");
    // Only an id that passes the check may become part of a translation key; another is shown as
    // sanitized plain text.
    const std::string safe_id = is_safe_asset_id(item_id) ? item_id : std::string();
    const std::string name = safe_id.empty() ? sanitize_display_text(item_id, 64)
                                             : translate("items." + safe_id + ".name", safe_id);
    const Map params{{"item", name}, {"qty", m.get_int("quantity", 1)}};
    append_chat({"SYSTEM",
                 sanitize_display_text(translate("crafting.success", "Crafted: {item} x{qty}", params),
                                       MAX_CHAT_TEXT_BYTES),
                 at, "success"});
    return;
  }
  const std::string key = m.get_str("message_key");
  std::string line;
  if (!key.empty() && is_safe_translation_key(key)) {
    // The parameters are copied because the message is const and a station name may be added
    // below.
    Map params;
    if (const Map* p = m.get_map("message_params")) params = *p;
    // The message carries a station id, but the text needs a readable name, so one is looked up
    // and added as "station".
    if (key == "crafting.missing_station") {
      const std::string station = params.get_str("station_id");
      if (!station.empty()) {
        params.set("station", is_safe_asset_id(station) ? translate("ui.crafting.station." + station, station)
                                                        : sanitize_display_text(station, 64));
      }
    }
    line = translate(key, {}, params);
  } else {
    line = m.get_str("message", "Crafting failed");
  }
  append_chat({"SYSTEM", sanitize_display_text(line, MAX_CHAT_TEXT_BYTES), at, "warning"});
}

void GameView::apply_consume_effect(const Map& m) {
  const auto amount = int_field(m, "amount");
  const std::string vital = sanitize_display_text(m.get_str("vital"), 32);
  // A missing, zero or negative amount, or an empty vital, makes no pop-up.
  if (!amount || *amount <= 0 || vital.empty()) return;
  state_.feedback.vitals_popups.push_back({vital, *amount, vital == "food" ? "food" : "health_gain", now()});
  // A burst of consume messages must not grow the list without bound.
  constexpr std::size_t kMaxPopups = 32;
  auto& popups = state_.feedback.vitals_popups;
  // The oldest go first: at 33 entries one is erased and the newest 32 remain.
  if (popups.size() > kMaxPopups) popups.erase(popups.begin(), popups.end() - kMaxPopups);
}

// Replaces the whole list, unlike knowledge_update, which adds one id. A message without a list
// changes nothing, while an empty list clears what was known.
void GameView::apply_knowledge_state(const Map& m) {
  const Array* items = m.get_array("items");
  if (items == nullptr) return;
  std::vector<std::string> known;
  for (const Value& v : *items) {
    const std::string* id = v.as_str();
    if (id != nullptr && is_safe_asset_id(*id)) known.push_back(*id);
  }
  // Sorting comes before unique, which drops only neighbouring duplicates, and knowledge_update
  // searches the list by this order.
  std::sort(known.begin(), known.end());
  known.erase(std::unique(known.begin(), known.end()), known.end());
  state_.known_items = known;
  effects_->set_known_items(known);
}

void GameView::apply_player_death(const Map& m) {
  auto& p = state_.player;
  p.is_dead = true;
  p.deaths = std::max<std::int64_t>(0, m.get_int("deaths", 0));
  p.total_playtime_seconds = std::max(0.0, finite_number(m, "total_playtime_seconds").value_or(0.0));
  // Movement is stopped both locally and on the server, so a key held at the moment of death does
  // not leave the last velocity in force.
  p.vx = p.vy = 0.0;
  if (requests_ != nullptr) requests_->send_move(0.0, 0.0);
  effects_->play_local_action("custom-death", true);
  effects_->play_death_sound();
  effects_->close_overlay();
}

void GameView::apply_player_respawn(const Map& m) {
  auto& p = state_.player;
  p.is_dead = false;
  p.deaths = 0;
  p.total_playtime_seconds = 0.0;
  // Without a usable position the player revives where it stood.
  if (const auto pos = sane_position(m, "x", "y")) {
    p.x = pos->first;
    p.y = pos->second;
  }
  effects_->stop_local_action();
}

void GameView::apply_login_refused(const Map& m) {
  const std::string key = m.get_str("message_key");
  // An unusable key falls back to a general one, so login_refused_key is set after every refusal.
  const std::string safe_key = is_safe_translation_key(key) ? key : "login.refused";
  state_.connection.login_refused_key = safe_key;
  append_chat({"SYSTEM", sanitize_display_text(translate(safe_key, "Login refused"), MAX_CHAT_TEXT_BYTES),
               clock_.wall(), "error"});
}

}  // namespace morevanth
