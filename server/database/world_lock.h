// One server per world folder: an exclusive flock on a lock file beside the
// world file, held for the life of the process (the kernel drops it when the
// process ends, however it ends). The file holds the holder's process id.
#pragma once

#include <filesystem>
#include <stdexcept>

namespace morevanth {

class WorldInUse : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class WorldLock {
 public:
  static constexpr const char* FILE_NAME = "world.lock";

  // Locks `folder`; throws WorldInUse (naming the folder and the holder's
  // process id) when another process holds it, std::runtime_error when the
  // lock file cannot be made.
  explicit WorldLock(const std::filesystem::path& folder);
  ~WorldLock();
  WorldLock(const WorldLock&) = delete;
  WorldLock& operator=(const WorldLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace morevanth
