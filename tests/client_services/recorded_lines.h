// A log sink for tests that keeps every line it is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/services/log_sink.h"

namespace morevanth::testing {

struct RecordedLines {
  std::vector<std::string> lines;
  LogSink sink() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

}  // namespace morevanth::testing
