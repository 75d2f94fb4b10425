#include "client/app/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace morevanth {

ChildProcess::~ChildProcess() {
  // A child still running here is ended at once: nobody is left to wait for it.
  std::lock_guard lock(mutex_);
  if (pid_ > 0 && !reap(WNOHANG)) {
    ::kill(pid_, SIGKILL);
    reap(0);
  }
}

pid_t ChildProcess::pid() const {
  std::lock_guard lock(mutex_);
  return pid_;
}

std::optional<int> ChildProcess::exit_status() const {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

std::optional<std::string> ChildProcess::start(const ChildLaunch& launch) {
  std::lock_guard lock(mutex_);
  if (pid_ > 0 && !reap(WNOHANG)) return std::string("already running");
  if (!launch.program.is_absolute()) return "not an absolute path: " + launch.program.string();
  if (::access(launch.program.c_str(), X_OK) != 0) {
    return launch.program.string() + ": " + std::strerror(errno);
  }
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls are allowed (the client has other threads).
  std::vector<std::string> argv_text;
  argv_text.push_back(launch.program.string());
  argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string program = launch.program.string();
  const std::string dir = launch.working_dir.string();
  const pid_t parent = ::getpid();

  // A pipe closed on exec tells the parent whether exec succeeded.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);

  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return std::string("fork: ") + std::strerror(error);
  }
  if (pid == 0) {
    ::close(report[0]);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before the signal was armed.
    if (::getppid() != parent) ::_exit(127);
    // Back to default signal handling and an empty mask for the new program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int failed_errno = 0;
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) failed_errno = errno;
    if (failed_errno == 0 && (::dup2(null_fd, 0) < 0 || ::dup2(null_fd, 1) < 0 || ::dup2(null_fd, 2) < 0)) {
      failed_errno = errno;
    }
    if (failed_errno == 0 && !dir.empty() && ::chdir(dir.c_str()) != 0) failed_errno = errno;
    if (failed_errno == 0) {
      ::execv(program.c_str(), argv.data());
      failed_errno = errno;
    }
    ssize_t ignored = ::write(report[1], &failed_errno, sizeof failed_errno);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int child_errno = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  pid_ = pid;
  exit_status_.reset();
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    reap(0);
    pid_ = -1;
    return program + ": " + std::strerror(child_errno);
  }
  return std::nullopt;
}

bool ChildProcess::reap(int options) {
  if (pid_ <= 0) return true;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, options);
  } while (got < 0 && errno == EINTR);
  if (got == pid_) {
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return true;
  }
  if (got < 0) {  // not our child any more (ECHILD): nothing left to signal
    pid_ = -1;
    return true;
  }
  return false;
}

bool ChildProcess::running() {
  std::lock_guard lock(mutex_);
  return pid_ > 0 && !reap(WNOHANG);
}

ChildStop ChildProcess::stop(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(mutex_);
    if (pid_ <= 0 || reap(WNOHANG)) return ChildStop::not_running;
    ::kill(pid_, SIGTERM);
  }
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(mutex_);
      if (reap(WNOHANG)) return ChildStop::terminated;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(mutex_);
  if (reap(WNOHANG)) return ChildStop::terminated;
  ::kill(pid_, SIGKILL);
  reap(0);
  return ChildStop::killed;
}

}  // namespace morevanth
