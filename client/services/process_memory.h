// The resident memory of this process, for the performance monitor.
#pragma once

#include <cstdint>
#include <optional>

namespace morevanth {

// Resident set size in bytes from /proc/self/statm; nothing where that cannot be read.
std::optional<std::uint64_t> process_resident_bytes();

}  // namespace morevanth
