// A cache of loaded assets of one kind (textures, sounds) keyed by the
// normalised absolute path of their file. A relative path is resolved against a
// root folder (the runtime root in the program) before it is used as a key or
// opened, so "characters/../x.png" and "x.png" share one entry.
//
// A failed load is not cached, but remembered with its error: asking again
// returns nothing without another attempt or another log line, so a missing
// file is not re-read every frame. A forced reload or clear() tries again.
//
// Used from the thread that owns the assets (the main thread for GL textures).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "client/services/log_sink.h"

namespace morevanth {

struct AssetCacheStats {
  std::size_t cached = 0;        // assets held now
  std::size_t loads = 0;         // successful loads
  std::size_t hits = 0;          // requests answered from the cache
  std::size_t failures = 0;      // failed load attempts
  std::size_t failure_hits = 0;  // requests answered from the failure memory
  std::size_t failed_paths = 0;  // paths remembered as failed now
};

// The statistics of one asset kind as lines: "Cached", "Total loads", "Cache
// hits", "Hit rate" (hits / (loads + hits), only after a load) and the failures.
std::string format_asset_cache_stats(std::string_view title, const AssetCacheStats& stats);

// key: a relative path is joined to root; the result is made absolute and
// lexically normalised. Never throws; an empty path stays empty.
std::string normalize_asset_path(std::string_view path, const std::filesystem::path& root);

template <class T>
class AssetCache {
 public:
  struct LoadResult {
    std::shared_ptr<T> asset;  // null on failure
    std::string error;         // why, on failure
  };
  // Loads the file at an absolute, normalised path.
  using Loader = std::function<LoadResult(const std::string& path)>;

  // kind names the assets in log lines ("texture", "sound").
  AssetCache(std::string kind, Loader loader, std::filesystem::path root, LogSink log = console_log_sink())
      : kind_(std::move(kind)), loader_(std::move(loader)), root_(std::move(root)), log_(std::move(log)) {}

  // The asset for path, loading it on first use. Null when it cannot be loaded.
  std::shared_ptr<T> get(std::string_view path, bool force_reload = false) {
    return fetch(path, force_reload, false);
  }

  // As get, but a file that does not exist is answered with null silently (for
  // assets that are optional by design); it is remembered like a failure.
  std::shared_ptr<T> get_if_present(std::string_view path) { return fetch(path, false, true); }

  bool contains(std::string_view path) const { return assets_.count(normalize_asset_path(path, root_)) != 0; }
  bool has_failed(std::string_view path) const {
    return failed_.count(normalize_asset_path(path, root_)) != 0;
  }

  // Empties the cache and the failure memory; the counters stay.
  void clear() {
    assets_.clear();
    failed_.clear();
  }

  AssetCacheStats stats() const {
    AssetCacheStats s = stats_;
    s.cached = assets_.size();
    s.failed_paths = failed_.size();
    return s;
  }
  std::string stats_text(std::string_view title) const { return format_asset_cache_stats(title, stats()); }

  const std::filesystem::path& root() const { return root_; }

 private:
  std::shared_ptr<T> fetch(std::string_view path, bool force_reload, bool quiet_if_missing) {
    const std::string key = normalize_asset_path(path, root_);
    if (!force_reload) {
      if (auto found = assets_.find(key); found != assets_.end()) {
        ++stats_.hits;
        return found->second;
      }
      if (failed_.count(key) != 0) {
        ++stats_.failure_hits;
        return nullptr;
      }
    }
    if (quiet_if_missing) {
      std::error_code ec;
      if (!std::filesystem::exists(key, ec)) {
        failed_.insert_or_assign(key, "not found");
        return nullptr;
      }
    }
    LoadResult result = key.empty() ? LoadResult{nullptr, "empty path"} : loader_(key);
    if (!result.asset) {
      ++stats_.failures;
      if (log_) log_("❌ Failed to load " + kind_ + " " + key + ": " + result.error);
      assets_.erase(key);
      failed_.insert_or_assign(key, std::move(result.error));
      return nullptr;
    }
    ++stats_.loads;
    failed_.erase(key);
    assets_.insert_or_assign(key, result.asset);
    return result.asset;
  }

  std::string kind_;
  Loader loader_;
  std::filesystem::path root_;
  LogSink log_;
  std::unordered_map<std::string, std::shared_ptr<T>> assets_;
  std::unordered_map<std::string, std::string> failed_;  // path -> error of its last attempt
  AssetCacheStats stats_;
};

}  // namespace morevanth
