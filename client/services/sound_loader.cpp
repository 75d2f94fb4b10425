/*
 * Loads a list of sounds through a backend, either on a worker thread or inside the constructor.
 * Jobs are indices into paths_: run takes them from the front of waiting_ and appends to results_,
 * which the owner collects with take_results. One mutex guards the queue, the results and the
 * finishing state.
 */
#include "client/services/sound_loader.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "client/services/thread_cpu_clock.h"

namespace morevanth {

SoundLoader::SoundLoader(SoundBackend& backend, std::vector<std::string> paths, SoundLoading loading)
    : backend_(backend), paths_(std::move(paths)) {
  for (std::size_t i = 0; i < paths_.size(); ++i) waiting_.push_back(i);
  if (loading == SoundLoading::kBackground) {
    worker_ = std::thread([this] { run(); });
  } else {
    run();
  }
}

SoundLoader::~SoundLoader() {
  // The flag is checked between jobs, so the join waits for a load already under way.
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void SoundLoader::run() {
  const auto wall_start = std::chrono::steady_clock::now();
  const double cpu_start = thread_cpu_seconds();
  while (!stop_) {
    std::size_t job = 0;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) break;
      job = waiting_.front();
      waiting_.pop_front();
    }
    Result result;
    result.job = job;
    // The load runs without the lock, so take_results and prioritise need not wait for it.
    result.id = backend_.load(paths_[job], &result.error);
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
  }
  std::lock_guard lock(mutex_);
  // The times are set together with finished_, so read them after wait() or once finished() is
  // true.
  wall_s_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  cpu_s_ = thread_cpu_seconds() - cpu_start;
  finished_ = true;
  done_cv_.notify_all();
}

std::vector<SoundLoader::Result> SoundLoader::take_results() {
  std::lock_guard lock(mutex_);
  return std::exchange(results_, {});
}

void SoundLoader::prioritise(std::size_t job) {
  std::lock_guard lock(mutex_);
  auto it = std::find(waiting_.begin(), waiting_.end(), job);
  // A job already taken or done is no longer queued and is left alone.
  if (it == waiting_.end()) return;
  waiting_.erase(it);
  waiting_.push_front(job);
}

bool SoundLoader::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void SoundLoader::wait() const {
  std::unique_lock lock(mutex_);
  done_cv_.wait(lock, [this] { return finished_; });
}

double SoundLoader::wall_seconds() const {
  std::lock_guard lock(mutex_);
  return wall_s_;
}

double SoundLoader::cpu_seconds() const {
  std::lock_guard lock(mutex_);
  return cpu_s_;
}

}  // namespace morevanth
