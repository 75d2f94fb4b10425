// Decodes a list of sound files through a backend, in list order, either before
// the constructor returns or on a worker thread of its own, so that a window
// can draw its first frames while the sounds are still being decoded. Results
// wait in a queue until the owner takes them on its own thread; the owner
// never sees a half-decoded sound. Jobs still waiting can be moved to the
// front (the ambient loop of the biome just entered).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/audio/sound_backend.h"

namespace morevanth {

enum class SoundLoading { kNow, kBackground };

class SoundLoader {
 public:
  struct Result {
    std::size_t job = 0;  // index into the paths given
    std::optional<SoundBackend::SoundId> id;
    std::string error;  // why the file was refused, when id is empty
  };

  SoundLoader(SoundBackend& backend, std::vector<std::string> paths, SoundLoading loading);
  // Lets the file being decoded finish and drops the rest.
  ~SoundLoader();
  SoundLoader(const SoundLoader&) = delete;
  SoundLoader& operator=(const SoundLoader&) = delete;

  // The results produced since the last call, in the order they were produced.
  std::vector<Result> take_results();
  // Moves the job to the front of those still waiting; nothing when it was taken already.
  void prioritise(std::size_t job);
  // Whether every job has a result (taken or not).
  bool finished() const;
  // Blocks until finished().
  void wait() const;

  // Wall-clock and CPU seconds the decoding took; final once finished().
  double wall_seconds() const;
  double cpu_seconds() const;

 private:
  void run();

  SoundBackend& backend_;
  const std::vector<std::string> paths_;
  mutable std::mutex mutex_;
  mutable std::condition_variable done_cv_;
  std::deque<std::size_t> waiting_;
  std::vector<Result> results_;
  bool finished_ = false;
  double wall_s_ = 0.0;
  double cpu_s_ = 0.0;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace morevanth
