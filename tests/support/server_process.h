// Starts the real server program for integration tests: loopback, free ports,
// its own temporary working directory (with the project's assets linked in),
// stopped with SIGINT (or killed) by the test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/udp_test_socket.h"

namespace morevanth::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morevanth-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    path_ = made != nullptr ? made : pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ServerProcess {
 public:
  // `dir` is the working directory (world.db lives there).
  explicit ServerProcess(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::error_code ec;
    std::filesystem::create_symlink(std::filesystem::path(MOREVANTH_SOURCE_DIR) / "assets", dir_ / "assets",
                                    ec);
  }
  ~ServerProcess() { kill_hard(); }

  // Starts the program and waits until it says it serves. A port that was free
  // a moment ago may have been taken by a server of a test running beside this
  // one: then the program ends with its failure line and another port is tried
  // (a connection that succeeds on the port alone could reach that other server).
  bool start(std::vector<std::string> args = {}, std::map<std::string, std::string> env = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      switch (start_once(args, env)) {
        case Start::kServing:
          return true;
        case Start::kPortTaken:
          continue;
        case Start::kFailed:
          return false;
      }
    }
    return false;
  }

  // SIGINT and wait; answers the exit status (or -1).
  int stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGINT);
    return wait_exit(std::chrono::seconds(30));
  }
  void signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  int wait_exit(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill_hard();
    return -1;
  }
  void kill_hard() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  bool alive() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }

  // The address the server binds (loopback by default; tests connect to 127.0.0.1).
  void set_host(std::string host) { host_ = std::move(host); }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  int udp_port() const { return udp_port_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::string log() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  enum class Start { kServing, kPortTaken, kFailed };

  Start start_once(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    port_ = free_port();
    udp_port_ = port_ + 1;
    log_ = dir_ / ("server-" + std::to_string(starts_++) + ".log");
    std::vector<std::string> argv_s = {std::string(MOREVANTH_BINARY_DIR) + "/bin/server", "--host", host_,
                                       "--port", std::to_string(port_)};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir_.c_str()) != 0) _exit(127);
      FILE* out = std::fopen(log_.c_str(), "w");
      if (out != nullptr) {
        ::dup2(fileno(out), 1);
        ::dup2(fileno(out), 2);
      }
      for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> argv;
      for (auto& a : argv_s) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        const std::string text = log();
        const bool taken = text.find("❌ Failed to start server") != std::string::npos ||
                           text.find("❌ Failed to start UDP") != std::string::npos;
        return taken ? Start::kPortTaken : Start::kFailed;
      }
      if (log().find("✅ Server running on") != std::string::npos && accepts()) return Start::kServing;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Start::kFailed;
  }

  bool accepts() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port_));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
  }

  std::filesystem::path dir_;
  std::filesystem::path log_;
  std::string host_ = "127.0.0.1";
  pid_t pid_ = -1;
  int port_ = 0;
  int udp_port_ = 0;
  int starts_ = 0;
};

}  // namespace morevanth::testing
