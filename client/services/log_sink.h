// Where the services write their console lines. Tests pass a sink that records
// the lines; the program uses the console writer.
#pragma once

#include <functional>
#include <string_view>

namespace morevanth {

using LogSink = std::function<void(std::string_view line)>;

// Writes each line through the process-wide console writer.
LogSink console_log_sink();

}  // namespace morevanth
