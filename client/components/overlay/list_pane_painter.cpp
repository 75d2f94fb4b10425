/*
 * Adds shapes and labels to layers that the caller owns and draws; nothing is drawn or remembered
 * here. A caller that stores its layers must therefore repaint when the query, the scroll position
 * or the caret's phase changes. The text wrapping stands apart and just returns a string with line
 * breaks.
 */
#include "client/components/overlay/list_pane_painter.h"

#include <algorithm>
#include <cmath>

namespace morevanth {
namespace {

constexpr gfx::Color kSearchFill{35, 35, 48, 240};
constexpr gfx::Color kSearchActive{120, 140, 160, 255};
constexpr gfx::Color kTrack{35, 35, 48, 220};
constexpr gfx::Color kThumb{120, 140, 160, 255};

}  // namespace

void paint_search_box(UiLayers& out, LabelPool& labels, gfx::RenderCore& core, const ScreenRect& box,
                      const SearchBoxLook& look, double now_s) {
  out.under.add_rect(box.x, box.y, box.w, box.h, kSearchFill);
  out.under.add_rect_outline(box.x, box.y, box.w, box.h, 1.0F,
                             look.active ? kSearchActive : look.idle_outline);
  gfx::FontAtlas* font = core.font(gfx::FontStyle::kRegular, 11);
  const float text_x = box.x + 8.0F, mid = box.y + box.h / 2.0F;
  // The placeholder depends on the query alone, so an active but empty box shows it beside the
  // caret.
  if (look.query.empty()) {
    labels.add_plain(out.text, font, look.placeholder, text_x, mid, gfx::AnchorX::kLeft,
                     gfx::AnchorY::kCenter, kDimText);
  } else {
    labels.add_plain(out.text, font, look.query, text_x, mid, gfx::AnchorX::kLeft, gfx::AnchorY::kCenter,
                     gfx::kWhite);
  }
  // The caret shows in even half seconds: 3.2 s gives 6 and shows it, 3.7 s gives 7 and hides it.
  // Without a font its place can't be measured.
  if (!look.active || font == nullptr || static_cast<long long>(std::floor(now_s * 2.0)) % 2 != 0) return;
  // Held 6 inside the right edge, so a long query can't push the caret out of the box.
  const float caret_x = std::min(text_x + font->measure_width(look.query) + 1.0F, box.right() - 6.0F);
  out.over.add_rect(caret_x, box.y + 5.0F, 1.0F, box.h - 10.0F, gfx::kWhite);
}

void paint_scroll_bar(UiLayers& out, const PanelListLayout& list, int scroll, int entry_count) {
  const std::optional<ScrollBar> bar = panel_scroll_bar(list, scroll, entry_count);
  // No bar came back for this list, so there is nothing to paint.
  if (!bar) return;
  out.over.add_rect(bar->track.x, bar->track.y, bar->track.w, bar->track.h, kTrack);
  out.over.add_rect(bar->thumb.x, bar->thumb.y, bar->thumb.w, bar->thumb.h, kThumb);
  out.over.add_rect_outline(bar->thumb.x, bar->thumb.y, bar->thumb.w, bar->thumb.h, 1.0F, kPaneOutline);
}

// Fills lines greedily: if "aa bb" fits but "aa bb cc" doesn't, the result is "aa bb", a line
// break, then "cc".
std::string wrap_to_width(gfx::FontAtlas& font, std::string_view text, float width) {
  std::string out, line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    // Blanks in a row give empty words; skipping them leaves one blank between words.
    if (word.empty()) continue;
    std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
    // An empty line takes its word unmeasured, which also avoids an empty line before a word that
    // is too wide.
    if (!line.empty() && font.measure_width(candidate) > width) {
      out += line + "\n";
      line = std::string(word);
    } else {
      line = std::move(candidate);
    }
  }
  // The last line is still unwritten here. It gets no line break, and empty text gives an empty
  // string.
  return out + line;
}

}  // namespace morevanth
