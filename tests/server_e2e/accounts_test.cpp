// Accounts through the real server: a name belongs to whoever claimed it with a
// secret; the claims survive a restart; wrong secrets are refused and limited
// per address; admin rights need the secret; the secret is never in the log or
// the world file.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "database/raw_sqlite.h"
#include "support/server_process.h"
#include "support/test_client.h"

namespace morevanth {
namespace {

using namespace std::chrono_literals;
using testing::RawSqlite;
using testing::ServerProcess;
using testing::TempDir;
using testing::TestClient;

// Generous for a sanitizer build: each secret takes a slow digest.
constexpr auto REPLY_WAIT = 20s;
const std::string SECRET = "correct horse battery staple";
const std::string OTHER_SECRET = "a different secret of ours";

struct LoginResult {
  std::string type;  // "welcome", "login_refused" or "" (nothing came)
  std::string key;   // message_key of a refusal
  bool closed = false;
};

// The server's answer to a login already sent.
LoginResult login_answer(TestClient& client) {
  LoginResult result;
  const auto deadline = std::chrono::steady_clock::now() + REPLY_WAIT;
  while (std::chrono::steady_clock::now() < deadline && result.type.empty()) {
    for (Map& m : client.drain(100ms)) {
      const std::string type = m.get_str("type");
      if (type == "welcome" || type == "login_refused") {
        result.type = type;
        result.key = m.get_str("message_key");
        break;
      }
    }
  }
  if (result.type == "login_refused") result.closed = client.closed_by_server(REPLY_WAIT);
  return result;
}

LoginResult login_with(TestClient& client, const Map& login) {
  client.send(login);
  return login_answer(client);
}

LoginResult login_as(int port, const std::string& name, std::optional<Value> secret) {
  TestClient client(port);
  Map login{{"username", name}};
  if (secret) login.set("secret", *secret);
  return login_with(client, std::move(login));
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The world's files (database, its log, backups) hold no trace of the secret.
void expect_secret_nowhere(const std::filesystem::path& dir, const std::string& secret) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "assets") continue;
    EXPECT_EQ(file_text(entry.path()).find(secret), std::string::npos) << entry.path();
  }
}

TEST(Accounts, ClaimRightAndWrongSecretUnclaimedNameAndRestart) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"})) << server.log();

  TestClient ann(server.port());
  ASSERT_EQ(login_with(ann, Map{{"username", "Ann"}, {"secret", SECRET}}).type, "welcome");

  const LoginResult bare = login_as(server.port(), "Ann", std::nullopt);
  EXPECT_EQ(bare.type, "login_refused");
  EXPECT_EQ(bare.key, "login.name_claimed");
  EXPECT_TRUE(bare.closed);

  const LoginResult wrong = login_as(server.port(), "Ann", Value(OTHER_SECRET));
  EXPECT_EQ(wrong.type, "login_refused");
  EXPECT_EQ(wrong.key, "login.bad_secret");
  EXPECT_TRUE(wrong.closed);

  // The refused logins did not take Ann's place.
  ann.send(Map{{"type", "ping"}});
  EXPECT_TRUE(ann.wait_for("pong", REPLY_WAIT));

  // A name nobody claimed still logs in without a secret.
  EXPECT_EQ(login_as(server.port(), "Bob", std::nullopt).type, "welcome");

  ann.close();
  ASSERT_EQ(server.stop(), 0);
  {
    RawSqlite raw((dir.path() / "world.db").string());
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM accounts"), "1");
    EXPECT_EQ(raw.scalar("SELECT username FROM accounts"), "Ann");
    EXPECT_EQ(raw.scalar("SELECT length(salt) || ',' || length(secret_hash) FROM accounts"), "32,64");
  }
  expect_secret_nowhere(dir.path(), SECRET);

  // The claim outlives the process.
  ASSERT_TRUE(server.start()) << server.log();
  EXPECT_EQ(login_as(server.port(), "Ann", std::nullopt).key, "login.name_claimed");
  EXPECT_EQ(login_as(server.port(), "Ann", Value(SECRET)).type, "welcome");
  EXPECT_EQ(server.stop(), 0);
  expect_secret_nowhere(dir.path(), SECRET);
}

TEST(Accounts, SecretsOfTheWrongTypeOrSizeAreRefusedAndStoreNothing) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"})) << server.log();
  TestClient bystander(server.port());
  ASSERT_TRUE(bystander.login("Bystander"));

  const std::vector<std::pair<std::string, Value>> cases = {
      {"15 bytes", Value(std::string(15, 's'))},
      {"257 bytes", Value(std::string(257, 's'))},
      {"1 MB", Value(std::string(1 << 20, 's'))},
      {"empty", Value(std::string())},
      {"integer", Value(1234567890123456789)},
      {"float", Value(3.5)},
      {"true", Value(true)},
      {"array", Value(Array{SECRET})},
      {"map", Value(Map{{"secret", SECRET}})},
      {"binary", Value(Bytes(32, 7))},
  };
  for (const auto& [label, secret] : cases) {
    for (const std::string name : {"Fresh", "Bystander"}) {
      const LoginResult r = login_as(server.port(), name, secret);
      EXPECT_EQ(r.type, "login_refused") << label << " for " << name;
      EXPECT_EQ(r.key, "login.bad_secret") << label << " for " << name;
      EXPECT_TRUE(r.closed) << label;
    }
  }
  // Exactly 16 and 256 bytes are secrets (each claims its own name).
  EXPECT_EQ(login_as(server.port(), "Sixteen", Value(std::string(16, 'x'))).type, "welcome");
  EXPECT_EQ(login_as(server.port(), "Max", Value(std::string(256, 'y'))).type, "welcome");

  // The bystander (unclaimed) played on untouched.
  bystander.send(Map{{"type", "ping"}});
  EXPECT_TRUE(bystander.wait_for("pong", REPLY_WAIT));
  bystander.close();
  ASSERT_EQ(server.stop(), 0);
  RawSqlite raw((dir.path() / "world.db").string());
  EXPECT_EQ(raw.scalar("SELECT group_concat(username, ',') FROM (SELECT username FROM accounts ORDER BY 1)"),
            "Max,Sixteen");
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM players WHERE username = 'Fresh'"), "0");
}

TEST(Accounts, FailedSecretsAreLimitedPerAddress) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"})) << server.log();
  ASSERT_EQ(login_as(server.port(), "Vault", Value(SECRET)).type, "welcome");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(login_as(server.port(), "Vault", Value(OTHER_SECRET + std::to_string(i))).key,
              "login.bad_secret")
        << i;
  }
  // Past five failures in a minute even the right secret is turned away...
  const LoginResult limited = login_as(server.port(), "Vault", Value(SECRET));
  EXPECT_EQ(limited.type, "login_refused");
  EXPECT_EQ(limited.key, "login.too_many_attempts");
  // ...while names without a claim are not held up.
  EXPECT_EQ(login_as(server.port(), "Walker", std::nullopt).type, "welcome");
  EXPECT_EQ(server.stop(), 0);
  EXPECT_EQ(server.log().find(SECRET), std::string::npos);
}

TEST(Accounts, AdminRightsNeedTheClaimedNameAndItsSecretAndUnclaimReleasesAName) {
  TempDir dir;
  ServerProcess server(dir.path());
  server.set_host("0.0.0.0");  // not a local host name: commands need MOREVANTH_ADMINS
  ASSERT_TRUE(server.start({"--new-world"}, {{"MOREVANTH_ADMINS", "Boss"}})) << server.log();
  auto server_line = [](const Map& m) { return m.get_int("player_id", -1) == 0; };

  // Listed, but unclaimed: no rights.
  {
    TestClient boss(server.port());
    ASSERT_TRUE(boss.login("Boss"));
    boss.send(Map{{"type", "chat"}, {"message", "/time dusk"}});
    auto refused = boss.wait_for("chat", REPLY_WAIT, server_line);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->get_str("message_key"), "chat.unknown_command");
  }
  ASSERT_EQ(login_as(server.port(), "Ann", Value(OTHER_SECRET)).type, "welcome");

  TestClient boss(server.port());
  ASSERT_EQ(login_with(boss, Map{{"username", "Boss"}, {"secret", SECRET}}).type, "welcome");
  boss.send(Map{{"type", "chat"}, {"message", "/time dusk"}});
  auto accepted = boss.wait_for("chat", REPLY_WAIT, server_line);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->get_str("message_key"), "chat.time_set");

  // A player who is not an admin cannot release names.
  TestClient pleb(server.port());
  ASSERT_TRUE(pleb.login("Pleb"));
  pleb.send(Map{{"type", "chat"}, {"message", "/unclaim Ann"}});
  auto denied = pleb.wait_for("chat", REPLY_WAIT, server_line);
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->get_str("message_key"), "chat.unknown_command");
  EXPECT_EQ(login_as(server.port(), "Ann", std::nullopt).key, "login.name_claimed");

  const std::vector<std::pair<std::string, std::string>> replies = {
      {"/unclaim", "chat.unclaim_usage"},
      {"/unclaim Nobody", "chat.unclaim_unknown"},
      {"/unclaim Ann", "chat.unclaimed"},
      {"/unclaim Ann", "chat.unclaim_unknown"},
  };
  for (const auto& [command, key] : replies) {
    boss.send(Map{{"type", "chat"}, {"message", command}});
    auto reply = boss.wait_for("chat", REPLY_WAIT, server_line);
    ASSERT_TRUE(reply) << command;
    EXPECT_EQ(reply->get_str("message_key"), key) << command;
  }
  // Released: the name logs in without a secret, and the release is stored.
  EXPECT_EQ(login_as(server.port(), "Ann", std::nullopt).type, "welcome");
  boss.close();
  ASSERT_EQ(server.stop(), 0);
  RawSqlite raw((dir.path() / "world.db").string());
  EXPECT_EQ(raw.scalar("SELECT group_concat(username) FROM accounts"), "Boss");
}

TEST(Accounts, RequireSecretMakesEveryNameClaim) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"}, {{"MOREVANTH_REQUIRE_SECRET", "1"}})) << server.log();
  EXPECT_EQ(login_as(server.port(), "Casual", std::nullopt).key, "login.secret_required");
  EXPECT_EQ(login_as(server.port(), "Casual", Value(SECRET)).type, "welcome");
  EXPECT_EQ(login_as(server.port(), "Casual", Value(SECRET)).type, "welcome");
  EXPECT_EQ(server.stop(), 0);
}

TEST(Accounts, TwoConnectionsRacingToClaimOneNameLeaveOneClaim) {
  TempDir dir;
  ServerProcess server(dir.path());
  ASSERT_TRUE(server.start({"--new-world"})) << server.log();
  TestClient first(server.port());
  TestClient second(server.port());
  // Both logins are in before either digest is done.
  first.send(Map{{"username", "Cat"}, {"secret", SECRET}});
  second.send(Map{{"username", "Cat"}, {"secret", OTHER_SECRET}});
  auto a = std::async(std::launch::async, [&] { return login_answer(first); });
  auto b = std::async(std::launch::async, [&] { return login_answer(second); });
  const LoginResult ra = a.get();
  const LoginResult rb = b.get();
  ASSERT_NE(ra.type, "");
  ASSERT_NE(rb.type, "");
  // Exactly one of them owns the name; the other was checked against that claim.
  EXPECT_NE(ra.type, rb.type);
  const LoginResult& loser = ra.type == "welcome" ? rb : ra;
  EXPECT_EQ(loser.key, "login.bad_secret");
  const std::string winner_secret = ra.type == "welcome" ? SECRET : OTHER_SECRET;
  const std::string loser_secret = ra.type == "welcome" ? OTHER_SECRET : SECRET;
  first.close();
  second.close();
  ASSERT_EQ(server.stop(), 0);
  ASSERT_TRUE(server.start()) << server.log();
  EXPECT_EQ(login_as(server.port(), "Cat", Value(loser_secret)).key, "login.bad_secret");
  EXPECT_EQ(login_as(server.port(), "Cat", Value(winner_secret)).type, "welcome");
  EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace morevanth
