// The status column of the head-up display as strings. The values are looked at
// on every 15th call only, and a text is rewritten only when its words change,
// so the drawing side lays text out again only on a real change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/view/game_view.h"

namespace morevanth {

struct HudInputs {
  std::optional<std::int64_t> seed;
  double fps = 0.0;
  double x = 0.0, y = 0.0;
  std::int64_t layer = 0;
  double game_time = 0.0;
  double zoom = 1.0;
  bool has_network = true;  // false: offline, no transport at all
  bool connected = false;
  int ping_ms = 0;
  std::string_view biome;
  double radiation = 0.0;
  double cold = 0.0;
};

struct HudTexts {
  std::string seed;
  std::string fps;
  std::string position;
  std::string layer;
  std::string status;
  std::string zoom;
  std::string time;
  std::string environment;
};

class HudTextModel {
 public:
  static constexpr int kRefreshEvery = 15;

  // Without a translator, the process-wide translation table.
  explicit HudTextModel(TranslateFn translate = nullptr);

  // One call per frame; the texts are recomputed on the 1st, 16th, 31st... call.
  // Returns whether any text changed.
  bool tick(const HudInputs& in);

  const HudTexts& texts() const { return texts_; }
  // How many text assignments were made (each would relayout a label).
  std::size_t writes() const { return writes_; }

 private:
  bool assign(std::string& field, std::string value);
  std::string t(std::string_view key, std::string_view fallback, const Map& params = {}) const;

  TranslateFn translate_;
  HudTexts texts_;
  std::size_t calls_ = 0;
  std::size_t writes_ = 0;
  std::optional<std::int64_t> shown_layer_;
  struct EnvironmentKey {
    std::string biome;
    int radiation = 0;
    int cold = 0;
    friend bool operator==(const EnvironmentKey&, const EnvironmentKey&) = default;
  };
  std::optional<EnvironmentKey> shown_environment_;
};

}  // namespace morevanth
