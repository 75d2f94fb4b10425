/*
 * Turns a held left button into spaced harvest requests with local sound and animation.
 * start_holding raises the shared mouse_pressed flag and zeroes the cooldown; update runs that
 * cooldown down and calls try_harvest_at once it has elapsed; release drops the flag. Two clocks
 * run side by side: cooldown_, reduced by dt, spaces the requests, while feedback_at_, compared
 * with now, spaces the local cues.
 */
#include "client/view/harvest_control.h"

#include <cmath>

#include "client/view/game_view.h"

namespace morevanth {

namespace {

double feedback_period(const InteractionHooks& hooks) {
  const double p = hooks.effects != nullptr ? hooks.effects->harvest_cooldown_s() : 0.75;
  return std::isfinite(p) && p > 0.0 ? p : 0.75;
}

}  // namespace

void HarvestControl::start_holding(GameView& view) {
  view.state().input.mouse_pressed = true;
  cooldown_ = 0.0;
}

void HarvestControl::update(GameView& view, double dt, WorldPoint mouse, double now,
                            const InteractionHooks& hooks) {
  // A NaN dt would make cooldown_ NaN, which never compares above zero, so a request would go out
  // every frame.
  if (cooldown_ > 0.0 && std::isfinite(dt)) cooldown_ -= dt;
  const auto& s = view.state();
  if (!s.input.mouse_pressed || cooldown_ > 0.0 || s.panels.overlay_visible) return;
  if (try_harvest_at(view, mouse, now, hooks)) cooldown_ = REQUEST_INTERVAL_S;
}

bool HarvestControl::try_harvest_at(GameView& view, WorldPoint mouse, double now,
                                    const InteractionHooks& hooks) {
  auto& s = view.state();
  const auto target = harvest_target_at(s, mouse);
  s.interaction.harvest_target_in_reach = target.has_value();
  if (!target) return false;
  const auto entity = s.world.resource_entities.find(*target);
  const std::string type =
      entity != s.world.resource_entities.end() ? entity->second->get_str("resource_type") : "";
  s.interaction.harvest_intent_target = target;
  s.interaction.harvest_intent_at = now;
  s.feedback.harvest_fx_target_id = target;

  const double period = feedback_period(hooks);
  // A new target gets its cue at once. With a period of 0.75, the same target stays silent 0.5 s
  // after its last cue.
  if (feedback_target_ != target || now - feedback_at_ >= period) {
    feedback_target_ = target;
    feedback_at_ = now;
    s.feedback.last_local_harvest = LocalHarvestRecord{*target, type};
    if (hooks.effects != nullptr) {
      hooks.effects->play_harvest_sound(type, s.player.x, s.player.y);
      hooks.effects->play_local_action("throw_object", false);
      // The struck resource shakes when the swing lands, a moment later.
      s.feedback.harvest_fx_last_hit_by_target[*target] = now + s.feedback.harvest_fx_shake_delay_s;
    }
  }

  ViewRequests* requests = view.requests();
  // The cues above have already played by now. Returning false leaves cooldown_ unset, so update
  // tries again next frame.
  if (requests == nullptr) return false;
  std::optional<std::string> tool;
  if (const ItemStack* held = s.inventory.get_selected_hotbar_item()) tool = held->item_id;
  std::optional<std::string> facing;
  if (facing_target_ != target) {
    facing_target_ = target;
    facing = face_local_towards(view, hooks, mouse, period);
  }
  requests->send_harvest_start(*target, tool, facing);
  return true;
}

void HarvestControl::release(GameView& view) {
  auto& input = view.state().input;
  // Read before the flag is cleared, so that a release without a hold sends no cancel.
  const bool was_holding = input.mouse_pressed;
  input.mouse_pressed = false;
  facing_target_.reset();
  if (was_holding && view.requests() != nullptr) view.requests()->send_harvest_cancel();
}

}  // namespace morevanth
