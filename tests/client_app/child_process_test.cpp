/*
 * Tests starting, stopping and losing a child process, with small shell scripts in place of the
 * server. A script reports through files in its working directory, so the tests wait for its pid
 * file before they look at anything else. The last test covers the launch description built for
 * the real server and the check for a port in use.
 */
#include "client/app/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "client/app/local_server.h"
#include "support/server_process.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;

// A stand-in for the server: records its arguments, working directory and pid
// into files of its working directory, then sleeps until told to stop.
std::filesystem::path write_script(const std::filesystem::path& dir, const std::string& name,
                                   bool ignore_term) {
  const auto path = dir / name;
  std::ofstream out(path);
  out << "#!/bin/sh\n";
  // An ignored signal stays ignored in the commands the script runs, so its sleep survives SIGTERM
  // too.
  if (ignore_term) out << "trap '' TERM\n";
  // The pid file comes last: a test that sees it can read the other two.
  out << "echo \"$@\" > args\n"
      << "pwd > cwd\n"
      << "echo $$ > pid.tmp && mv pid.tmp pid\n"
      << "echo to-stdout\n"
      << "while true; do sleep 0.05; done\n";
  // Linux refuses to execute a file that is still open for writing, so it must be closed before
  // the child starts.
  out.close();
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// Waits (generously) for a file the child writes.
bool wait_for_file(const std::filesystem::path& p) {
  // Gives up after about 20 seconds. The script renames its pid file into place, so once it exists
  // its content is complete.
  for (int i = 0; i < 2000 && !std::filesystem::exists(p); ++i) std::this_thread::sleep_for(10ms);
  return std::filesystem::exists(p);
}

std::string first_line(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

// Dead or a zombie nobody has reaped yet.
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The program name stands in parentheses and may itself contain one, so the last one is sought.
  // In "123 (sh) Z 1" it is at index 7 and the state letter at 9.
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST(ChildProcess, StartsWithArgumentsInItsDirectoryAndStopsOnSigterm) {
  testing::TempDir dir;
  const auto script = write_script(dir.path(), "server", false);
  const auto work = dir.path() / "root";
  std::filesystem::create_directory(work);
  ChildProcess child;
  // start returns an error text on failure and nothing on success, hence ASSERT_FALSE.
  ASSERT_FALSE(child.start(local_server_launch(script, 6123, work)));
  ASSERT_TRUE(wait_for_file(work / "pid"));
  EXPECT_TRUE(child.running());
  EXPECT_EQ(first_line(work / "args"), "--port 6123");
  // pwd may print the path with symbolic links resolved, so it is compared with the canonical
  // form.
  EXPECT_EQ(std::filesystem::path(first_line(work / "cwd")), std::filesystem::canonical(work));
  // Equal pids show that the script is the direct child, with no wrapping shell to receive the
  // signal instead.
  EXPECT_EQ(std::stoi(first_line(work / "pid")), child.pid());
  EXPECT_EQ(child.stop(30s), ChildStop::terminated);
  EXPECT_FALSE(child.running());
  // A death by signal is reported the way a shell does it, 128 plus the number: 143 for SIGTERM.
  EXPECT_EQ(child.exit_status(), 128 + SIGTERM);
  EXPECT_EQ(child.stop(30s), ChildStop::not_running);
}

TEST(ChildProcess, OneThatIgnoresSigtermIsKilledAfterTheBound) {
  testing::TempDir dir;
  const auto script = write_script(dir.path(), "server", true);
  ChildProcess child;
  ASSERT_FALSE(child.start({script, {}, dir.path()}));
  ASSERT_TRUE(wait_for_file(dir.path() / "pid"));  // the trap is set before the pid is written
  // Saved before stop, so the process can still be looked up afterwards.
  const pid_t pid = child.pid();
  EXPECT_EQ(child.stop(200ms), ChildStop::killed);
  EXPECT_EQ(child.exit_status(), 128 + SIGKILL);
  EXPECT_TRUE(process_gone(pid));
}

TEST(ChildProcess, MissingOrUnusableProgramsAreReportedAtStart) {
  testing::TempDir dir;
  ChildProcess child;
  const auto missing = child.start({dir.path() / "server", {}, dir.path()});
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->find("server"), std::string::npos);
  std::ofstream(dir.path() / "plain") << "not a program\n";
  // A plain text file without execute permission. The same object is used for each attempt, so a
  // failed start must leave it usable.
  EXPECT_TRUE(child.start({dir.path() / "plain", {}, dir.path()}));
  EXPECT_TRUE(child.start({"relative/server", {}, dir.path()}));
  const auto script = write_script(dir.path(), "server", false);
  // The script itself is fine here; only the working directory is missing.
  EXPECT_TRUE(child.start({script, {}, dir.path() / "no-such-dir"}));
  EXPECT_FALSE(child.running());
}

TEST(ChildProcess, DiesWithItsParent) {
  testing::TempDir dir;
  const auto script = write_script(dir.path(), "server", false);
  // An intermediate process plays the client: it starts the child, then dies
  // without stopping it.
  const pid_t client = ::fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    ChildProcess child;
    if (child.start({script, {}, dir.path()})) ::_exit(1);
    // Waits for the pid file before dying, because the test process learns the grandchild's pid
    // from it.
    for (int i = 0; i < 2000 && !std::filesystem::exists(dir.path() / "pid"); ++i) ::usleep(10000);
    ::_exit(0);  // no destructor runs: the parent-death signal must do the work
  }
  int status = 0;
  // Once waitpid returns, the intermediate process is dead and the signal to its child is due.
  ASSERT_EQ(::waitpid(client, &status, 0), client);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const pid_t orphan = std::stoi(first_line(dir.path() / "pid"));
  bool gone = false;
  // The script ends some time after its parent, so this polls for up to about 10 seconds. A zombie
  // counts as gone, since the test is not its parent and can't reap it.
  for (int i = 0; i < 1000 && !gone; ++i) {
    gone = process_gone(orphan);
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
  // The script loops forever, so a failed test must not leave it running.
  if (!gone) ::kill(orphan, SIGKILL);
}

TEST(LocalServer, ProgramBesideTheClientAndPortProbe) {
  EXPECT_EQ(server_program_beside("/opt/game/bin"), std::filesystem::path("/opt/game/bin/server"));
  // A relative directory has to become absolute, because ChildProcess refuses relative programs.
  EXPECT_TRUE(server_program_beside("bin").is_absolute());
  const ChildLaunch launch = local_server_launch("/opt/game/bin/server", 6001, "/opt/game");
  EXPECT_EQ(launch.args, (std::vector<std::string>{"--port", "6001"}));
  EXPECT_EQ(launch.working_dir, std::filesystem::path("/opt/game"));

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the system picks a free one, and getsockname below reads it back.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof sa;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len);
  const int port = ntohs(sa.sin_port);
  EXPECT_TRUE(local_port_in_use(port));
  ::close(listener);
  // The same port must read as free once its listener is closed.
  EXPECT_FALSE(local_port_in_use(port));
}

}  // namespace
}  // namespace morevanth
