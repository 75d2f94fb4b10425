// The performance log's CSV form: its header line and one row of derived values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morevanth {

inline constexpr std::string_view PERF_CSV_HEADER =
    "time,fps,fps_1low,frame_ms,draw_ms,update_ms,ui_total_ms,ui_gui_ms,ui_shadows_ms,ui_vitals_ms,"
    "ui_hud_batch_ms,ui_chat_ms,ui_inv_ms,ui_overlay_ms,ui_minimap_ms,ground_ms,sprite_ms,texture_ms,"
    "net_drain_ms,chunk_build_ms,entity_interp_ms,terrain_spr,resource_spr,entity_spr,visible_ent,"
    "total_ent,loaded_chunks,rendered_chunks,memory_mb";

// The counts the draw pass reports.
struct PerfCounts {
  std::int64_t terrain_sprites = 0;
  std::int64_t resource_sprites = 0;
  std::int64_t entity_sprites = 0;
  std::int64_t visible_entities = 0;
  std::int64_t total_entities = 0;
  std::int64_t loaded_chunks = 0;
  std::int64_t rendered_chunks = 0;  // chunks with sprites
  std::int64_t build_queue = 0;      // chunk build queue length (not logged)
};

// Times of the parts of the interface, in seconds.
struct UiBreakdown {
  double gui = 0.0;
  double hud_batch = 0.0;
  double shadows = 0.0;
  double vitals = 0.0;
  double chat = 0.0;
  double inventory = 0.0;
  double overlay = 0.0;
  double minimap = 0.0;
  double total = 0.0;
};

// Every derived value of the monitor at one moment; times in milliseconds.
struct PerfSnapshot {
  double time_s = 0.0;  // monotonic clock
  double fps = 60.0;
  double fps_1_low = 60.0;
  double frame_ms = 16.7;
  double draw_ms = 0.0;
  double update_ms = 0.0;
  UiBreakdown ui_ms;
  double ground_ms = 0.0;
  double sprite_ms = 0.0;
  double texture_ms = 0.0;
  double network_ms = 0.0;
  double chunk_process_ms = 0.0;
  double net_drain_ms = 0.0;
  double chunk_build_ms = 0.0;
  double entity_interp_ms = 0.0;
  PerfCounts counts;
  double memory_mb = 0.0;
};

// One CSV row (without line break) in the column order of PERF_CSV_HEADER.
std::string format_perf_csv_row(const PerfSnapshot& snapshot);

}  // namespace morevanth
