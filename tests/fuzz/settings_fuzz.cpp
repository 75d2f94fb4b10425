// Fuzz target for the server's settings: a ".env" text is parsed, its entries
// become the environment, and every setting is read from it. Invariants (abort
// on violation): every entry kept has a valid variable name and a value without
// a NUL byte; the settings stay in their documented ranges whatever the texts:
// catch-up steps 1 to 20, replication rates above 0 and at most 60 Hz, backups
// kept 1 to 1000 (or the default), a metrics port 1 to 65535 when on, admin
// names non-empty and unique; the rate report, the chunk-flow switch and the
// world seed never fail.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "server/config/server_settings.h"
#include "shared/dotenv.h"
#include "shared/environment.h"
#include "shared/seed.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using morevanth::fuzz::check;

using namespace morevanth;

bool valid_name(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const DotenvContents contents = parse_dotenv(text);
  EnvironmentMap variables;
  for (const auto& [name, value] : contents.entries) {
    check(valid_name(name));
    check(value.find('\0') == std::string::npos);
    variables.emplace(name, value);  // the first definition wins, as for load_dotenv
  }
  const ServerEnvironmentSettings s = read_environment_settings(7777, map_environment(variables));
  check(s.max_tick_catchup_steps >= 1 && s.max_tick_catchup_steps <= MAX_TICK_CATCHUP_STEPS_LIMIT);
  for (double rate : {s.state_update_rate, s.players_update_rate}) {
    check(std::isfinite(rate) && rate > 0.0 && rate <= MAX_REPLICATION_RATE_HZ);
  }
  check(s.backup_keep >= 1 && s.backup_keep <= MAX_BACKUP_KEEP);
  if (s.metrics_port) check(*s.metrics_port >= 1 && *s.metrics_port <= 65535);
  std::set<std::string> seen;
  for (const std::string& admin : s.admins) {
    check(!admin.empty());
    check(seen.insert(admin).second);
  }
  (void)rate_report_lines(s);
  (void)seed_from_string(choose_new_world_seed_text(std::nullopt, s.world_seed, 0));
  (void)chunkflow_logging_enabled(map_environment(variables));
  return 0;
}
