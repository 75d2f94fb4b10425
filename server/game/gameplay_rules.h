// The gameplay rules as the server calls them: one entry for the requests the
// dispatcher hands over and one per simulation phase. Keeps GameServer free of
// rule details and the rules free of networking.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "server/rules/rule_context.h"
#include "shared/value.h"

namespace morevanth {

class Discoveries;
class Player;

class GameplayRules {
 public:
  explicit GameplayRules(RuleContext context);
  ~GameplayRules();

  // Gameplay requests (every type of the dispatch table except ping, pong,
  // chat, chunk_request and move). Answers false for a type it does not know.
  bool handle_request(std::string_view type, Player& player, const Map& message);

  // Simulation phases, in step order.
  void collision_correction(double dt);
  void harvesting(double dt);
  void environment(double dt);
  void deaths();
  void drilling(double dt);
  void smelting(double dt);
  void holes(double dt);

  // Radiation and cold exposure (0..1 each) at a point of the surface.
  std::pair<double, double> exposure_at(double x, double y);
  // Which items each player name has obtained; new pairs wait for the next save.
  Discoveries& discoveries();
  // The knowledge_state message of a player who just logged in.
  Map knowledge_state(const Player& player);
  // Whether the position is a walkable layer-switch spot on the layer.
  bool is_layer_switch_spot(double x, double y, int layer_id);
  // A player leaves: closes the furniture it holds open and stops its drilling.
  void forget_player(Player& player);
  // A player who logs in dead is brought back at the spawn point; true when that happened.
  bool auto_respawn(Player& player);

 private:
  struct State;
  RuleContext ctx_;
  std::unique_ptr<State> state_;
};

}  // namespace morevanth
