/*
 * Formats one performance snapshot as a comma-separated line, appending each group of columns to
 * the same string.
 */
#include "client/services/perf_csv.h"

#include <fmt/format.h>

#include <iterator>

namespace morevanth {

std::string format_perf_csv_row(const PerfSnapshot& s) {
  std::string row;
  row.reserve(256);
  auto out = std::back_inserter(row);
  fmt::format_to(out, "{:.2f},{:.1f},{:.1f}", s.time_s, s.fps, s.fps_1_low);
  // The order must follow PERF_CSV_HEADER, since nothing checks it. network_ms and
  // chunk_process_ms have no column and are left out. Each value brings its own leading comma.
  for (double ms :
       {s.frame_ms, s.draw_ms, s.update_ms, s.ui_ms.total, s.ui_ms.gui, s.ui_ms.shadows, s.ui_ms.vitals,
        s.ui_ms.hud_batch, s.ui_ms.chat, s.ui_ms.inventory, s.ui_ms.overlay, s.ui_ms.minimap, s.ground_ms,
        s.sprite_ms, s.texture_ms, s.net_drain_ms, s.chunk_build_ms, s.entity_interp_ms}) {
    fmt::format_to(out, ",{:.2f}", ms);
  }
  const PerfCounts& c = s.counts;
  fmt::format_to(out, ",{},{},{},{},{},{},{},{:.0f}", c.terrain_sprites, c.resource_sprites, c.entity_sprites,
                 c.visible_entities, c.total_entities, c.loaded_chunks, c.rendered_chunks, s.memory_mb);
  return row;
}

}  // namespace morevanth
