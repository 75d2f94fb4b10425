/*
 * Builds the path keys under which AssetCache stores and opens assets, and prints the counters it
 * collects.
 */
#include "client/services/asset_cache.h"

#include <fmt/format.h>

#include <iterator>

namespace morevanth {

std::string normalize_asset_path(std::string_view path, const std::filesystem::path& root) {
  if (path.empty()) return {};
  try {
    std::filesystem::path p{std::string(path)};
    // A relative root leaves the joined path relative, so the next line resolves it against the
    // working directory.
    if (p.is_relative()) p = root / p;
    if (p.is_relative()) p = std::filesystem::absolute(p);
    // Normalising works on the text alone: the file need not exist, and symbolic links are not
    // followed.
    return p.lexically_normal().string();
  } catch (...) {
    return std::string(path);
  }
}

std::string format_asset_cache_stats(std::string_view title, const AssetCacheStats& s) {
  std::string text;
  auto out = std::back_inserter(text);
  fmt::format_to(out, "   {}:\n", title);
  fmt::format_to(out, "      Cached: {}\n", s.cached);
  fmt::format_to(out, "      Total loads: {}\n", s.loads);
  fmt::format_to(out, "      Cache hits: {}", s.hits);
  if (s.loads > 0) {
    // Hits are not counted among loads, so 1 load and 3 hits give 3 / 4, printed as 75.0%.
    const double rate = static_cast<double>(s.hits) / static_cast<double>(s.loads + s.hits) * 100.0;
    fmt::format_to(out, "\n      Hit rate: {:.1f}%", rate);
  }
  if (s.failures > 0 || s.failed_paths > 0) {
    fmt::format_to(out, "\n      Failed loads: {} ({} paths remembered, {} repeated requests)", s.failures,
                   s.failed_paths, s.failure_hits);
  }
  return text;
}

}  // namespace morevanth
