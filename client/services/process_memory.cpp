/*
 * Reads the first two page counts of /proc/self/statm and answers the second in bytes, or nothing
 * when a step fails.
 */
#include "client/services/process_memory.h"

#include <unistd.h>

#include <cstdio>

namespace morevanth {

std::optional<std::uint64_t> process_resident_bytes() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return std::nullopt;
  unsigned long long total_pages = 0;
  unsigned long long resident_pages = 0;
  const int read = std::fscanf(file, "%llu %llu", &total_pages, &resident_pages);
  std::fclose(file);
  if (read != 2) return std::nullopt;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return std::nullopt;
  // statm counts pages: 2560 resident pages of 4096 bytes make 10485760 bytes.
  return static_cast<std::uint64_t>(resident_pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace morevanth
