/*
 * Turns relative data paths into absolute ones by climbing from the executable's directory to the
 * nearest one holding "assets", a search done once and kept for the process.
 */
#include "shared/runtime_paths.h"

#include <system_error>

namespace morevanth {

namespace fs = std::filesystem;

namespace {
constexpr int MAX_ANCESTOR_LEVELS = 5;
}

fs::path executable_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path();
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path(".") : cwd;
}

fs::path find_runtime_root(const fs::path& start) {
  fs::path candidate = start;
  for (int level = 0; level <= MAX_ANCESTOR_LEVELS; ++level) {
    std::error_code ec;
    // The error_code overload makes a directory that cannot be examined count as one without
    // "assets" instead of throwing.
    if (fs::is_directory(candidate / "assets", ec)) return candidate;
    // "/" is its own parent, so without the second test the loop would check it again until the
    // levels ran out.
    if (!candidate.has_parent_path() || candidate.parent_path() == candidate) break;
    candidate = candidate.parent_path();
  }
  return start;
}

fs::path get_runtime_root() {
  static const fs::path root = find_runtime_root(executable_dir());
  return root;
}

std::string resolve_runtime_path(std::string_view path, const fs::path& root) {
  try {
    fs::path p{std::string(path)};
    if (p.is_absolute()) return std::string(path);
    return fs::absolute(root / p).lexically_normal().string();
  } catch (...) {
    return std::string(path);
  }
}

std::string resolve_runtime_path(std::string_view path) {
  try {
    // The root is worked out before the other overload is entered, so its try block would not
    // cover a failure here.
    return resolve_runtime_path(path, get_runtime_root());
  } catch (...) {
    return std::string(path);
  }
}

}  // namespace morevanth
