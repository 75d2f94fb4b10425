// The play-through: from a fresh character to an iron ingot with nothing but
// the game's own requests — harvest trees, rocks and scrap, craft and place a
// workbench, craft a smelter, drill down, mine iron ore, smelt it.
#pragma once

#include <string>

#include "tools/playthrough/bot.h"

namespace morevanth::bot {

// How far the play-through goes; each stage includes the ones before it.
enum class Stage { Wood, Workbench, Smelter, Underground, Ore, Ingot };

std::optional<Stage> stage_from_name(const std::string& name);
const char* stage_name(Stage stage);

struct PlaythroughResult {
  bool ok = false;
  Stage reached = Stage::Wood;  // the last stage completed
  std::string failure;
};

PlaythroughResult run_playthrough(Bot& bot, Stage until, double time_budget_s);

}  // namespace morevanth::bot
