// Locating the runtime root: the directory that holds "assets". Both programs find
// their data files through it whatever their working directory is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morevanth {

// Directory of the running program (/proc/self/exe); the working directory when
// that cannot be read.
std::filesystem::path executable_dir();

// The first of `start` and at most five of its ancestors that contains a directory
// named "assets"; `start` itself when none does.
std::filesystem::path find_runtime_root(const std::filesystem::path& start);

// find_runtime_root(executable_dir()), computed once per process.
std::filesystem::path get_runtime_root();

// An absolute path is returned unchanged; a relative one is joined to `root` (the
// runtime root by default) and normalised to an absolute path. On any failure the
// path is returned unchanged. Never throws.
std::string resolve_runtime_path(std::string_view path);
std::string resolve_runtime_path(std::string_view path, const std::filesystem::path& root);

}  // namespace morevanth
