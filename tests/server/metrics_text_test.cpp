// Prometheus text of the server metrics and the metrics endpoint's replies.
#include "server/game/metrics_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "server/net/metrics_http.h"

namespace morevanth {
namespace {

// Every sample line of `text` as name{labels} -> value text.
std::map<std::string, std::string> samples(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  // Group 1 is the metric name with at most one label pair, group 3 the value. Group 2 is the
  // label part nested inside group 1, so it is not read on its own.
  const std::regex sample(R"(^([a-z_]+(\{[a-z_]+="[a-z_0-9.]+"\})?) (\S+)$)");
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, sample)) << "not a sample line: " << line;
    // A line that does not match leaves m empty, so it is reported above and then left out of the
    // map. A sample printed twice would keep only its last value.
    if (!m.empty()) out[m[1]] = m[3];
  }
  return out;
}

TEST(MetricsText, RendersEveryFigureUnderItsNameAndLabels) {
  ServerMetrics metrics;
  // The durations are given in seconds and read back in milliseconds. 1 to 100 ms add up to 5050,
  // so the mean below is 50.5, and the 0.99 quantile falls on the 99th value.
  for (int i = 1; i <= 100; ++i) metrics.record_tick(i / 1000.0);  // 1..100 ms
  // Comes after the ticks and before the snapshot: the tick figures expected below must still
  // describe all 100 ticks.
  metrics.take_interval();
  metrics.record_phase(StepPhase::Movement, 0.25);
  metrics.record_bytes(Stream::StateUpdate, 1000);
  // Byte counts of one stream add up: 1000 + 234 gives the 1234 expected below.
  metrics.record_bytes(Stream::StateUpdate, 234);
  metrics.record_autosave(1.5);

  MetricsSnapshot snapshot = snapshot_metrics(metrics);
  snapshot.players = 3;
  snapshot.entities = 4567;
  snapshot.loaded_chunks = 89;
  const auto s = samples(render_prometheus(snapshot));

  EXPECT_EQ(s.at("morevanth_tick_duration_ms{quantile=\"0.99\"}"), "99");
  EXPECT_EQ(s.at("morevanth_tick_duration_ms{quantile=\"1\"}"), "100");
  EXPECT_EQ(s.at("morevanth_tick_duration_mean_ms"), "50.5");
  EXPECT_EQ(s.at("morevanth_tick_duration_ms_count"), "100");
  EXPECT_EQ(s.at("morevanth_ticks_total"), "100");
  EXPECT_EQ(s.at("morevanth_players"), "3");
  EXPECT_EQ(s.at("morevanth_entities"), "4567");
  EXPECT_EQ(s.at("morevanth_loaded_chunks"), "89");
  EXPECT_EQ(s.at("morevanth_bytes_sent_total{stream=\"state_update\"}"), "1234");
  // Streams and phases with nothing recorded must still be printed, as 0. A missing sample would
  // make at() throw.
  EXPECT_EQ(s.at("morevanth_bytes_sent_total{stream=\"players_update\"}"), "0");
  EXPECT_EQ(s.at("morevanth_phase_seconds_total{phase=\"movement\"}"), "0.25");
  EXPECT_EQ(s.at("morevanth_phase_seconds_total{phase=\"inventory_flush\"}"), "0");
  EXPECT_EQ(s.at("morevanth_autosave_duration_seconds"), "1.5");
  EXPECT_EQ(s.at("morevanth_autosaves_total"), "1");
}

TEST(MetricsText, EveryMetricHasOneTypeLineBeforeItsSamples) {
  const std::string text = render_prometheus(MetricsSnapshot{});
  std::istringstream in(text);
  std::string line;
  std::set<std::string> typed;
  while (std::getline(in, line)) {
    if (line.rfind("# TYPE ", 0) == 0) {
      // The name starts after the seven characters of "# TYPE " and ends at the next space.
      const std::string name = line.substr(7, line.find(' ', 7) - 7);
      EXPECT_TRUE(typed.insert(name).second) << "twice: " << name;
    } else if (!line.empty() && line[0] != '#') {
      std::string name = line.substr(0, line.find_first_of("{ "));
      // A summary's _sum and _count samples belong to the base name's TYPE line. The suffix is cut
      // only if that base has been seen, so morevanth_tick_duration_ms_count is looked up as
      // morevanth_tick_duration_ms, while a metric whose own name ends this way keeps it.
      for (const char* suffix : {"_sum", "_count"}) {
        const std::string sfx(suffix);
        if (name.size() > sfx.size() && name.compare(name.size() - sfx.size(), sfx.size(), sfx) == 0 &&
            typed.count(name.substr(0, name.size() - sfx.size())))
          name = name.substr(0, name.size() - sfx.size());
      }
      EXPECT_TRUE(typed.count(name)) << "sample before its TYPE line: " << line;
    }
  }
  // The Prometheus text format requires a line feed after the last line.
  EXPECT_EQ(text.back(), '\n');
}

TEST(MetricsHttp, AnswersOnlyGetMetrics) {
  const auto render = [] { return std::string("body\n"); };
  struct Case {
    std::string head;
    int status;
  };
  // A query string does not change the path, but a longer path such as /metricsx is a different
  // one. A request line without a version is malformed (400), while two spaces in a row count as
  // an empty path (404).
  const Case cases[] = {
      {"GET /metrics HTTP/1.0", 200},
      {"GET /metrics?x=1 HTTP/1.1\r\nHost: a", 200},
      {"GET / HTTP/1.0", 404},
      {"GET /metricsx HTTP/1.0", 404},
      {"POST /metrics HTTP/1.0", 405},
      {"GET /metrics", 400},
      {"", 400},
      {"GET  HTTP/1.0", 404},
      {"\x16\x03\x01 garbage", 400},
  };
  for (const Case& c : cases) {
    const HttpReply reply = metrics_http_reply(c.head, render);
    EXPECT_EQ(reply.status, c.status) << c.head;
    if (c.status == 200) {
      EXPECT_EQ(reply.body, "body\n");
    }
  }
}

TEST(MetricsHttp, ResponseCarriesLengthAndPrometheusContentType) {
  const std::string bytes = http_response_bytes(HttpReply{200, "abc\n"});
  EXPECT_EQ(bytes.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
  EXPECT_NE(bytes.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
  EXPECT_NE(bytes.find("Content-Length: 4\r\n"), std::string::npos);
  // Four bytes of blank-line separator and four of body, so nothing may follow the body that
  // Content-Length announces.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "\r\n\r\nabc\n");
}

}  // namespace
}  // namespace morevanth
