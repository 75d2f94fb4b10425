// Runs the real `client` program for end-to-end tests. Each run gets a private
// install: copies of `client` and `server` in <tmp>/bin with the project's assets
// linked beside them, so the runtime root (and the local server's world.db, the
// perf log and the account secrets) all live in the temporary folder. The window
// goes to a private Xvfb display when Xvfb is installed, else to SDL's offscreen
// driver; audio goes to SDL's dummy driver.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/server_process.h"

namespace morevanth::testing {

// One Xvfb server for the whole test program (started on first use).
class XvfbDisplay {
 public:
  static const std::optional<std::string>& display() {
    static XvfbDisplay instance;
    return instance.display_;
  }
  ~XvfbDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

 private:
  XvfbDisplay() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null_fd = ::open("/dev/null", O_RDWR);
      ::dup2(null_fd, 1);
      ::dup2(null_fd, 2);
      const std::string fd_text = std::to_string(fds[1]);
      ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1280x720x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  pid_t pid_ = -1;
  std::optional<std::string> display_;
};

class ClientProgram {
 public:
  ClientProgram() {
    const auto bin = dir_.path() / "bin";
    std::filesystem::create_directories(bin);
    for (const char* program : {"client", "server"}) {
      std::filesystem::copy_file(std::filesystem::path(MOREVANTH_BINARY_DIR) / "bin" / program,
                                 bin / program);
    }
    std::filesystem::create_symlink(std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets",
                                    dir_.path() / "assets");
    std::filesystem::create_directories(dir_.path() / "work");
    std::filesystem::create_directories(dir_.path() / "config");
  }
  ~ClientProgram() { kill_hard(); }

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path work_dir() const { return dir_.path() / "work"; }
  std::filesystem::path config_home() const { return dir_.path() / "config"; }
  std::filesystem::path server_program() const { return dir_.path() / "bin" / "server"; }

  void start(const std::vector<std::string>& args) {
    log_ = dir_.path() / ("client-" + std::to_string(runs_++) + ".log");
    std::vector<std::string> argv_s = {(dir_.path() / "bin" / "client").string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    const auto& display = XvfbDisplay::display();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(work_dir().c_str()) != 0) ::_exit(127);
      const int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      if (display) {
        ::setenv("DISPLAY", display->c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
      } else {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
      }
      ::setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);
      ::setenv("HOME", dir_.path().c_str(), 1);
      ::setenv("USER", "tester", 1);
      ::unsetenv("MOREVANTH_UDP_PORT");
      std::vector<char*> argv;
      for (auto& a : argv_s) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }

  // The exit status once the program ended within `limit`, else nothing.
  std::optional<int> wait_exit(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }

  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  void signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  void kill_hard() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string output() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool output_contains(const std::string& text) const { return output().find(text) != std::string::npos; }
  // Waits until the output holds `text` (or the program ended without it).
  bool wait_for_output(const std::string& text, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (output_contains(text)) return true;
      if (!running()) return output_contains(text);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return output_contains(text);
  }

  // Live (not zombie) processes running this install's server program.
  std::vector<pid_t> live_servers() const {
    std::vector<pid_t> found;
    const auto target = std::filesystem::canonical(server_program());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code ec;
      const auto exe = std::filesystem::read_symlink(entry.path() / "exe", ec);
      if (ec || exe != target) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string text((std::istreambuf_iterator<char>(stat)), {});
      const auto close = text.rfind(')');
      if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z') continue;
      found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
  }

 private:
  TempDir dir_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int runs_ = 0;
};

}  // namespace morevanth::testing
