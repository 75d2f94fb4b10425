// The hotbar, always at the bottom centre, and the overlay window with its
// inventory, knowledge and crafting tabs: window events become the overlay
// model's input (y turned up), PanelState follows what is shown, and the
// panels draw from batches rebuilt only when what they show changes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "client/components/assets/asset_manager.h"
#include "client/components/component.h"
#include "client/components/overlay/hotbar_view.h"
#include "client/components/overlay/inventory_tab_view.h"
#include "client/components/overlay/overlay_chrome.h"
#include "client/services/i18n.h"
#include "client/view/overlay_model.h"
#include "client/view/view_requests.h"

namespace morevanth {

struct OverlayWiring {
  std::filesystem::path runtime_root;
  AssetManager* assets = nullptr;
  ViewRequests* requests = nullptr;  // null: offline (nothing is sent)
  OverlayKeys keys;
  // Told where the hotbar is, so the vitals panel sits beside it.
  std::function<void(float hotbar_y)> on_hotbar_y;
};

// The configured tab and interact keys (settings file), as window key codes.
OverlayKeys overlay_keys_from_settings();

class OverlayComponent final : public Component {
 public:
  explicit OverlayComponent(OverlayWiring wiring);
  ~OverlayComponent() override;

  void setup(FrameContext& frame) override;
  bool on_event(const gfx::WindowEvent& event, FrameContext& frame) override;
  void update(FrameContext& frame) override;
  void draw(DrawPass pass, FrameContext& frame) override;

  // What the game view passes on from the server.
  void set_known_items(const std::vector<std::string>& items) { model_.codex().set_known_items(items); }
  void add_known_item(const std::string& item) { model_.codex().add_known_item(item); }
  void apply_furniture_state(std::int64_t entity_id, const Map& furniture_state);
  // Closes the overlay as its close button does.
  void close_overlay();

  OverlayModel& model() { return model_; }

 private:
  struct TabViews;
  void draw_tooltip(FrameContext& frame);
  void draw_drag(FrameContext& frame);

  OverlayWiring wiring_;
  I18n english_;
  ItemTexts texts_;
  OverlayModel model_;
  GameView* view_ = nullptr;
  HotbarView hotbar_;
  InventoryTabView inventory_tab_;
  OverlayChrome chrome_;
  std::unique_ptr<TabViews> tabs_;
  ShadowedLabel tooltip_;
  gfx::SpriteBatch tooltip_batch_;
  UiLayers drag_layers_;
  LabelPool drag_labels_;
  double preview_s_ = 0.0;
  bool search_was_active_ = false;
  bool hotbar_told_ = false;
};

}  // namespace morevanth
