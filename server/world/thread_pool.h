// A fixed set of named worker threads running queued tasks in order of arrival.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace morevanth {

class ThreadPool {
 public:
  // Threads are named name_prefix followed by their number ("ChunkGen-3").
  ThreadPool(std::size_t threads, std::string name_prefix);
  // Finishes the queued tasks, then joins.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> task);
  std::size_t size() const { return threads_.size(); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The process-wide pool of 8 "ChunkGen" workers that generate terrain; created on first use.
ThreadPool& chunk_gen_pool();
inline constexpr std::size_t CHUNK_GEN_WORKERS = 8;

// A small process-wide pool of "ChunkIO" workers for database reads of chunks,
// used when the world is not given a worker of the server's own.
ThreadPool& chunk_io_pool();

}  // namespace morevanth
