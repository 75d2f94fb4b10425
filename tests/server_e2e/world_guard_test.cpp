// The world folder and the login door: one server per folder, a damaged world
// file is refused untouched, a login must arrive whole within 5 s, and
// connections that never log in hold a bounded number of slots.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "support/server_process.h"
#include "support/test_client.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::ServerProcess;
using testing::TempDir;
using testing::TestClient;

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WorldGuard, SecondServerOnTheSameFolderExitsNamingItAndTheHolder) {
  TempDir dir;
  ServerProcess first(dir.path());
  ASSERT_TRUE(first.start({"--new-world"})) << first.log();
  ServerProcess second(dir.path());
  // Another port: only the folder is shared.
  EXPECT_FALSE(second.start());
  const std::string log = second.log();
  EXPECT_NE(log.find("in use by another server (process id " + std::to_string(first.pid()) + ")"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(std::filesystem::absolute(dir.path()).string()), std::string::npos) << log;
  EXPECT_EQ(log.find("Server running"), std::string::npos) << log;
  // The first goes on, and once it is gone the folder is free again.
  EXPECT_TRUE(first.alive());
  ASSERT_EQ(first.stop(), 0);
  ASSERT_TRUE(second.start()) << second.log();
  EXPECT_EQ(second.stop(), 0);
}

TEST(WorldGuard, DamagedWorldFileIsRefusedUntouchedNamingTheNewestBackup) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"})) << server.log();
  {
    TestClient player(server.port());
    ASSERT_TRUE(player.login("Keeper"));
    player.send(Map{{"type", "chat"}, {"message", "/backup"}});
    auto done = player.wait_for("chat", 30s,
                                [](const Map& m) { return m.get_str("message_key") == "chat.backup_done"; });
    ASSERT_TRUE(done) << server.log();
  }
  ASSERT_EQ(server.stop(), 0);
  EXPECT_NE(server.log().find("Integrity check of world.db: ok"), std::string::npos) << server.log();
  const std::string backup = [&] {
    std::string newest;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "backups"))
      newest = std::max(newest, e.path().filename().string());
    return newest;
  }();
  ASSERT_FALSE(backup.empty());

  // Break the pages after the first: the schema still reads, the tables do not.
  const std::filesystem::path db = dir.path() / "world.db";
  ASSERT_GT(std::filesystem::file_size(db), 16384u);
  ASSERT_FALSE(std::filesystem::exists(dir.path() / "world.db-wal") &&
               std::filesystem::file_size(dir.path() / "world.db-wal") > 0);
  {
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    const std::string junk(8192, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const std::string damaged = file_bytes(db);

  EXPECT_FALSE(server.start());
  const std::string log = server.log();
  EXPECT_NE(log.find("world.db is damaged"), std::string::npos) << log;
  EXPECT_NE(log.find(backup), std::string::npos) << log;
  EXPECT_NE(log.find("To restore it"), std::string::npos) << log;
  EXPECT_EQ(log.find("Server running"), std::string::npos) << log;
  EXPECT_EQ(file_bytes(db), damaged);  // not a byte written
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "world.db-wal") &&
               std::filesystem::file_size(dir.path() / "world.db-wal") > 0);

  // Restoring as the message says brings the world back.
  std::filesystem::copy_file(dir.path() / "backups" / backup, db,
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(server.start()) << server.log();
  EXPECT_EQ(server.stop(), 0);
}

// A raw socket that sends what it is told and notices when the server hangs up.
struct RawSocket {
  explicit RawSocket(int port) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  ~RawSocket() { ::close(fd); }
  bool send_byte(char c) { return ::send(fd, &c, 1, MSG_NOSIGNAL) == 1; }
  // True when the server closed within `timeout`.
  bool closed_within(std::chrono::milliseconds timeout) {
    timeval tv{static_cast<time_t>(timeout.count() / 1000),
               static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[256];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
  int fd = -1;
  bool connected = false;
};

TEST(WorldGuard, ALoginTricklingBytesIsClosedAfterFiveSecondsInAll) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"})) << server.log();
  // A map header and then one byte of a never-ending key every 400 ms: every
  // single read is quick, the login as a whole is not.
  RawSocket slow(server.port());
  ASSERT_TRUE(slow.connected);
  std::string login = "\x81\xd9\xff";  // map of 1, str8 of 255 bytes
  const auto started = std::chrono::steady_clock::now();
  bool closed = false;
  for (std::size_t i = 0; i < 100 && !closed; ++i) {
    if (!slow.send_byte(i < login.size() ? login[i] : 'x')) {
      closed = true;
      break;
    }
    closed = slow.closed_within(400ms);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_TRUE(closed);
  EXPECT_GE(seconds, 4.5);
  EXPECT_LT(seconds, 30.0);
  // The server serves others as before.
  TestClient player(server.port());
  EXPECT_TRUE(player.login("Patient"));
  EXPECT_EQ(server.stop(), 0);
}

TEST(WorldGuard, ConnectionsThatNeverLogInHoldABoundedNumberOfSlots) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"})) << server.log();
  auto taken = [&] {
    const std::string log = server.log();
    std::size_t n = 0;
    for (std::size_t at = log.find("New connection"); at != std::string::npos;
         at = log.find("New connection", at + 1))
      ++n;
    return n;
  };
  // The one connection ServerProcess::start made to see the port open is gone
  // and holds no slot, but its line may come late.
  const std::size_t before = 1;
  std::vector<std::unique_ptr<RawSocket>> silent;
  for (int i = 0; i < 64; ++i) {
    silent.push_back(std::make_unique<RawSocket>(server.port()));
    ASSERT_TRUE(silent.back()->connected);
  }
  // Once the server has taken them all, one more is turned away at once.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (taken() < before + 64 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  ASSERT_GE(taken(), before + 64) << server.log();
  RawSocket extra(server.port());
  ASSERT_TRUE(extra.connected);
  EXPECT_TRUE(extra.closed_within(3s));
  EXPECT_FALSE(silent.front()->closed_within(100ms));
  // When the silent ones go, logins are served again.
  silent.clear();
  bool served = false;
  for (int attempt = 0; attempt < 50 && !served; ++attempt) {
    TestClient player(server.port());
    served = player.login("Newcomer").has_value();
    if (!served) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(served);
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace morevanth
