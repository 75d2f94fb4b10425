/*
 * Worker threads sleep on one condition variable and take tasks from the front of a shared deque.
 * The mutex guards the deque and the stop flag but is released before a task runs, so tasks run
 * side by side and may submit more.
 */
#include "server/world/thread_pool.h"

#include <pthread.h>

namespace morevanth {

ThreadPool::ThreadPool(std::size_t threads, std::string name_prefix) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    threads_.emplace_back([this] { run(); });
    // Linux limits thread names to 15 bytes.
    const std::string name = (name_prefix + "-" + std::to_string(i + 1)).substr(0, 15);
    pthread_setname_np(threads_.back().native_handle(), name.c_str());
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void ThreadPool::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The wait ends with an empty queue only when stopping, so workers drain the backlog before
      // they leave.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Tasks must catch their own exceptions: one that leaves a thread's function terminates the
    // process.
    task();
  }
}

ThreadPool& chunk_gen_pool() {
  static ThreadPool pool(CHUNK_GEN_WORKERS, "ChunkGen");
  return pool;
}

ThreadPool& chunk_io_pool() {
  static ThreadPool pool(2, "ChunkIO");
  return pool;
}

}  // namespace morevanth
