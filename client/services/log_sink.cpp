/*
 * Adapts the shared console writer to the LogSink signature, holding no state.
 */
#include "client/services/log_sink.h"

#include "shared/console.h"

namespace morevanth {

LogSink console_log_sink() {
  return [](std::string_view line) { console_print(line); };
}

}  // namespace morevanth
