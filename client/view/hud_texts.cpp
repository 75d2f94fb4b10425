/*
 * Keeps the HUD's text rows up to date while avoiding needless work. tick acts only on every
 * kRefreshEvery-th call, builds the rows from the inputs and passes them through assign, which
 * reports whether a text really changed. The layer and environment rows also remember the input
 * they were built from, so their translations are looked up only when that input changes.
 */
#include "client/view/hud_texts.h"

#include <fmt/core.h>

#include <cmath>
#include <utility>

#include "client/services/i18n.h"
#include "client/view/hud_format.h"

namespace morevanth {
namespace {

std::int64_t nearest(double v) {
  return std::isfinite(v) ? static_cast<std::int64_t>(std::llround(v)) : 0;
}

}  // namespace

HudTextModel::HudTextModel(TranslateFn translate) : translate_(std::move(translate)) {
  // Tests the member, since the parameter has been moved from. The default asks get_i18n() on each
  // call instead of holding on to one instance.
  if (!translate_) {
    translate_ = [](std::string_view key, std::string_view fallback, const Map& params) {
      return get_i18n().t(key, fallback, params);
    };
  }
}

std::string HudTextModel::t(std::string_view key, std::string_view fallback, const Map& params) const {
  return translate_(key, fallback, params);
}

// writes_ counts real changes only; an equal value leaves the field untouched.
bool HudTextModel::assign(std::string& field, std::string value) {
  if (field == value) return false;
  field = std::move(value);
  ++writes_;
  return true;
}

bool HudTextModel::tick(const HudInputs& in) {
  const bool refresh = calls_ % kRefreshEvery == 0;
  ++calls_;
  // False here means only that nothing was looked at; changed inputs show up at the next refresh.
  if (!refresh) return false;

  bool changed = false;
  // The |= always evaluates its right side. A short-circuiting || would skip the remaining
  // assignments after the first change.
  changed |= assign(texts_.seed, in.seed ? fmt::format("Seed: {}", *in.seed) : std::string("Seed: ..."));
  changed |= assign(texts_.fps, fmt::format("FPS: {:.0f}", std::isfinite(in.fps) ? in.fps : 0.0));
  changed |= assign(texts_.position,
                    t("ui.debug.pos", "Pos: ({x}, {y})", Map{{"x", nearest(in.x)}, {"y", nearest(in.y)}}));
  if (!shown_layer_ || *shown_layer_ != in.layer) {
    shown_layer_ = in.layer;
    const std::string name =
        in.layer != 0 ? t("ui.layer.underground", "Underground") : t("ui.layer.surface", "Surface");
    changed |= assign(texts_.layer, t("ui.layer.status", "Layer: {layer}", Map{{"layer", name}}));
  }
  changed |= assign(texts_.time,
                    t("ui.debug.time", "Time: {value}", Map{{"value", format_hud_clock(in.game_time)}}));
  changed |= assign(texts_.zoom, t("ui.debug.zoom", "Zoom: {value}x", Map{{"value", format_zoom(in.zoom)}}));

  if (in.has_network) {
    changed |= assign(texts_.status,
                      in.connected ? fmt::format("{}: {}ms", t("ui.debug.connected", "Connected"), in.ping_ms)
                                   : t("ui.debug.disconnected", "Disconnected"));
    const EnvironmentReading reading = environment_reading(in.biome, in.radiation, in.cold);
    // Keyed on whole numbers, as displayed: a move from 41.2 to 41.7 keeps the key and costs no
    // translation. The biome is copied so that the key can outlive the inputs.
    const EnvironmentKey key{std::string(in.biome),
                             static_cast<int>(std::isfinite(in.radiation) ? in.radiation : 0),
                             static_cast<int>(std::isfinite(in.cold) ? in.cold : 0)};
    if (!shown_environment_ || !(*shown_environment_ == key)) {
      shown_environment_ = key;
      changed |= assign(texts_.environment, reading.icon.empty() ? std::string()
                                                                 : t(reading.key, reading.default_text,
                                                                     Map{{"value", reading.value}}));
    }
  } else {
    changed |= assign(texts_.status, t("ui.debug.offline", "OFFLINE MODE"));
    changed |= assign(texts_.environment, std::string());
    // The row was just blanked, so the key must go too. Otherwise a return to the network with the
    // same readings would match it and leave the row empty.
    shown_environment_.reset();
  }
  return changed;
}

}  // namespace morevanth
