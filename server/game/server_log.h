// Console lines of a diagnostic category: printed only when the category is on.
#pragma once

#include <string_view>

#include "server/config/diagnostics.h"
#include "shared/console.h"

namespace morevanth {

inline void log_category(DiagnosticCategory category, std::string_view line) {
  if (diagnostic_enabled(category)) console_print(line);
}

}  // namespace morevanth
