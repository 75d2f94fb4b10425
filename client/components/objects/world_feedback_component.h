// The answers the world gives after the lighting, drawn unlit over it: the
// burst where a resource broke, the "+N" pop-ups of what the player gained,
// the floating key hint over the ladder or furniture in reach, the label of
// the ladder under the mouse and the names of the hovered resource and
// furniture. Shapes are one list, pictures one batch, texts one batch; every
// text is laid out again only when it changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/components/assets/asset_manager.h"
#include "client/components/component.h"
#include "client/components/objects/furniture_component.h"
#include "client/components/objects/resources_component.h"
#include "client/gfx/shape_batch.h"
#include "client/gfx/sprite_batch.h"
#include "client/gfx/text_label.h"
#include "client/view/harvest_effects.h"

namespace morevanth {

class WorldFeedbackComponent final : public Component {
 public:
  static constexpr float kHintRise = 48.0F;
  static constexpr float kLadderLabelRise = 48.0F;
  static constexpr float kHoverLabelGap = 14.0F;
  static constexpr int kLabelSize = 14;
  static constexpr int kPopupSize = 12;
  static constexpr float kPopupIcon = 18.0F;

  // `interact_label` is the key shown in the hint ("E").
  WorldFeedbackComponent(AssetManager& assets, const ResourcesComponent& resources,
                         const FurnitureComponent& furniture, std::string interact_label)
      : assets_(assets),
        resources_(resources),
        furniture_(furniture),
        interact_label_(std::move(interact_label)) {}

  void update(FrameContext& frame) override;
  void draw(DrawPass pass, FrameContext& frame) override;

 private:
  struct Label {
    gfx::TextLabel main;
    gfx::TextLabel shadow;
    // What the text was worked out from (a resource type, a furniture id, a
    // ladder's state), so the translation is looked up only when it changes.
    std::string source;
    std::string text;
  };
  // The label's text for `source`, from `make` only when the source changed.
  template <typename Make>
  static const std::string& text_for(Label& label, std::string_view source, Make&& make) {
    if (label.text.empty() || label.source != source) {
      label.source = source;
      label.text = make();
    }
    return label.text;
  }
  void draw_bursts(FrameContext& frame);
  void draw_popups(FrameContext& frame);
  void draw_labels(FrameContext& frame);
  // Sets the label's font and text and adds it (white, shadow at +1, -1),
  // centred on x with its baseline at y.
  void put(Label& label, gfx::FontAtlas& font, std::string_view text, float x, float y,
           std::uint8_t shadow_alpha, gfx::Color color = gfx::kWhite);
  std::optional<std::int64_t> hole_under_mouse(const FrameContext& frame) const;
  static std::string hover_resource_text(const std::string& resource_type);
  static std::string hover_furniture_text(const std::string& furniture_id);

  AssetManager& assets_;
  const ResourcesComponent& resources_;
  const FurnitureComponent& furniture_;
  std::string interact_label_;

  gfx::ShapeBatch shapes_;
  gfx::SpriteBatch icons_;
  gfx::SpriteBatch texts_;
  std::vector<LootLine> loot_lines_;
  std::vector<Label> popup_labels_;
  Label hint_, ladder_, hover_resource_, hover_furniture_;
};

}  // namespace morevanth
