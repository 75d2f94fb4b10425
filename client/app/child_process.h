// A child program started without a shell, from an absolute path, with its output
// discarded. It dies with this process (parent-death signal) and is stopped with
// SIGTERM, then SIGKILL when it does not end within a bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morevanth {

struct ChildLaunch {
  std::filesystem::path program;  // absolute
  std::vector<std::string> args;  // without the program name
  std::filesystem::path working_dir;
};

// How a stop ended.
enum class ChildStop {
  not_running,  // never started or already reaped
  terminated,   // ended after SIGTERM (or had ended by itself)
  killed,       // did not end within the bound; SIGKILL sent
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program; answers an error text, or nothing on success. A program
  // that cannot be executed (missing, not executable) is reported here, not later.
  // Call from the main thread: the parent-death signal follows the thread that
  // forked, not the process.
  std::optional<std::string> start(const ChildLaunch& launch);

  // True while the child has not ended. Reaps it when it has.
  bool running();
  pid_t pid() const;
  // The exit code (or 128 + signal) once the child was reaped.
  std::optional<int> exit_status() const;

  // SIGTERM, then waits up to `grace`; SIGKILL after that. Signals only a child
  // that has not been reaped, so a recycled process id is never hit.
  ChildStop stop(std::chrono::milliseconds grace);

 private:
  bool reap(int options);  // with mutex_ held

  // running() may be asked from another thread (the connection thread) while the
  // main thread stops the child.
  mutable std::mutex mutex_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
};

}  // namespace morevanth
