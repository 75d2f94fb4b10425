/*
 * Turns the server's running counters into Prometheus text in two steps. snapshot_metrics copies
 * timings, bytes per stream and autosave figures into a plain struct, leaving the player, entity
 * and chunk counts at zero for the caller to fill in. render_prometheus then reads only that
 * struct, writing a header and then the samples for each metric. Array positions are cast back to
 * StepPhase and Stream to find their labels, so both arrays must stay in enumerator order.
 */
#include "server/game/metrics_text.h"

#include <fmt/core.h>

namespace morevanth {

namespace {

// Call once per metric name, before its first sample. The help text goes in unescaped, so it must
// not contain a newline or a backslash.
void header(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
  out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
}

// Prometheus reads Go-style floats; fmt's shortest round-trip form is one of them.
std::string number(double v) {
  return fmt::format("{}", v);
}

}  // namespace

MetricsSnapshot snapshot_metrics(const ServerMetrics& metrics) {
  MetricsSnapshot s;
  // This is the interval closed by the latest take_interval call; ticks recorded since then show
  // up only in ticks_total.
  s.last_interval = metrics.last_interval();
  s.ticks_total = metrics.total_ticks();
  // The array is sized by StepPhase::Count, so the loop covers each real phase and stops before
  // Count itself.
  for (std::size_t i = 0; i < s.phase_seconds.size(); ++i)
    s.phase_seconds[i] = metrics.phase_seconds(static_cast<StepPhase>(i));
  for (std::size_t i = 0; i < s.bytes_sent.size(); ++i)
    s.bytes_sent[i] = metrics.bytes(static_cast<Stream>(i));
  s.autosave_duration_seconds = metrics.last_autosave_seconds();
  s.autosaves_total = metrics.autosaves();
  return s;
}

std::string render_prometheus(const MetricsSnapshot& s) {
  std::string out;
  out.reserve(2048);
  header(out, "morevanth_tick_duration_ms", "summary",
         "Duration of one simulation step over the last statistics interval, in milliseconds.");
  out += "morevanth_tick_duration_ms{quantile=\"0.99\"} " + number(s.last_interval.p99_ms) + "\n";
  // Quantile 1 is by definition the largest observation, so the maximum fits into the summary
  // without a metric of its own.
  out += "morevanth_tick_duration_ms{quantile=\"1\"} " + number(s.last_interval.max_ms) + "\n";
  // The snapshot keeps no sum, so it is rebuilt from the mean: 50 ticks averaging 4 ms give 200.
  out += "morevanth_tick_duration_ms_sum " +
         number(s.last_interval.mean_ms * static_cast<double>(s.last_interval.ticks)) + "\n";
  out += fmt::format("morevanth_tick_duration_ms_count {}\n", s.last_interval.ticks);
  header(out, "morevanth_tick_duration_mean_ms", "gauge",
         "Mean simulation step duration over the last statistics interval, in milliseconds.");
  out += "morevanth_tick_duration_mean_ms " + number(s.last_interval.mean_ms) + "\n";
  header(out, "morevanth_ticks_total", "counter", "Simulation steps run since start.");
  out += fmt::format("morevanth_ticks_total {}\n", s.ticks_total);

  header(out, "morevanth_phase_seconds_total", "counter", "Time spent in each phase of the step.");
  for (std::size_t i = 0; i < s.phase_seconds.size(); ++i) {
    // Doubled braces are fmt's escape for literal ones, so a line comes out like
    // morevanth_phase_seconds_total{phase="movement"} 1.5.
    out += fmt::format("morevanth_phase_seconds_total{{phase=\"{}\"}} {}\n",
                       step_phase_name(static_cast<StepPhase>(i)), number(s.phase_seconds[i]));
  }
  header(out, "morevanth_bytes_sent_total", "counter", "Bytes queued for clients, per stream.");
  for (std::size_t i = 0; i < s.bytes_sent.size(); ++i) {
    // Byte counts are integers and are formatted directly, without passing through number().
    out += fmt::format("morevanth_bytes_sent_total{{stream=\"{}\"}} {}\n",
                       stream_name(static_cast<Stream>(i)), s.bytes_sent[i]);
  }

  header(out, "morevanth_players", "gauge", "Connected players.");
  out += fmt::format("morevanth_players {}\n", s.players);
  header(out, "morevanth_entities", "gauge", "Entities in the registry, players included.");
  out += fmt::format("morevanth_entities {}\n", s.entities);
  header(out, "morevanth_loaded_chunks", "gauge", "Chunks held in memory (both layers).");
  out += fmt::format("morevanth_loaded_chunks {}\n", s.loaded_chunks);
  header(out, "morevanth_generating_chunks", "gauge", "Chunks being generated or read.");
  out += fmt::format("morevanth_generating_chunks {}\n", s.generating_chunks);

  header(out, "morevanth_autosave_duration_seconds", "gauge", "Wall time of the last world save.");
  out += "morevanth_autosave_duration_seconds " + number(s.autosave_duration_seconds) + "\n";
  header(out, "morevanth_autosaves_total", "counter", "World saves finished since start.");
  out += fmt::format("morevanth_autosaves_total {}\n", s.autosaves_total);
  return out;
}

}  // namespace morevanth
