// Accounts at login: claiming a name with a secret, checking the secret of a
// claimed name, and refusing a login. The secret is never logged or kept; only
// its salted digest reaches the accounts table, with the next save.
#include <fmt/core.h>

#include "server/game/game_server.h"
#include "server/game/server_log.h"
#include "shared/messages.h"
#include "shared/protocol.h"

namespace morevanth {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a hashing job gives back: nothing when the login had gone before its
// turn came (its peer closed the connection), and how long the digest took.
template <typename T>
struct HashOutcome {
  std::optional<T> result;
  double seconds = -1.0;
};

// Runs one digest unless the login's peer has gone, timing it; the secret is
// wiped either way.
template <typename T, typename F>
HashOutcome<T> hash_unless_gone(int socket_fd, std::string& secret, F digest) {
  HashOutcome<T> out;
  if (!peer_has_closed(socket_fd)) {
    const auto start = Clock::now();
    out.result = digest();
    out.seconds = seconds_since(start);
  }
  wipe_secret(secret);
  return out;
}

// Hashing jobs: plain callables holding the one copy of the secret.
struct ClaimJob {
  std::string username;
  std::shared_ptr<std::string> secret;
  int socket_fd = -1;
  HashOutcome<StoredAccount> operator()() const {
    return hash_unless_gone<StoredAccount>(socket_fd, *secret,
                                           [&] { return make_account(username, *secret); });
  }
};

struct VerifyJob {
  StoredAccount account;
  std::shared_ptr<std::string> secret;
  int socket_fd = -1;
  HashOutcome<bool> operator()() const {
    return hash_unless_gone<bool>(socket_fd, *secret, [&] { return secret_matches(account, *secret); });
  }
};

// A place in the hashing queue, given back however the login goes on (the
// queue is shared: a login's coroutine may end after the server).
class HashPlace {
 public:
  HashPlace(std::shared_ptr<HashQueue> queue, std::string address)
      : queue_(std::move(queue)), address_(std::move(address)) {}
  ~HashPlace() { leave(-1.0); }
  HashPlace(const HashPlace&) = delete;
  HashPlace& operator=(const HashPlace&) = delete;
  void leave(double seconds) {
    if (queue_ != nullptr) queue_->leave(address_, seconds);
    queue_.reset();
  }

 private:
  std::shared_ptr<HashQueue> queue_;
  std::string address_;
};

std::string_view default_text(std::string_view key) {
  if (key == tr::LOGIN_NAME_CLAIMED) return "This name is claimed; log in with its secret.";
  if (key == tr::LOGIN_BAD_SECRET) return "Wrong secret for this name.";
  if (key == tr::LOGIN_SECRET_REQUIRED) return "This server needs a secret with every login.";
  if (key == tr::LOGIN_TOO_MANY_ATTEMPTS) return "Too many wrong secrets; try again in a minute.";
  if (key == tr::LOGIN_SERVER_BUSY) return "The server is busy with other logins; try again in a moment.";
  return "Login refused.";
}

}  // namespace

asio::awaitable<std::string> GameServer::check_account(ClientSession& session, const std::string& username,
                                                       LoginSecret secret) {
  auto held = std::make_shared<std::string>(std::move(secret.text));
  std::optional<StoredAccount> account = accounts_->find(username);
  if (secret.kind == LoginSecret::Kind::Invalid) {
    // Of the wrong type or size, it can match nothing and claims nothing.
    if (account) failed_secrets_.record_failure(session.address, FailedSecretLimiter::Clock::now());
    co_return std::string(tr::LOGIN_BAD_SECRET);
  }
  if (!account) {
    if (secret.kind == LoginSecret::Kind::Absent) {
      co_return env_.require_secret ? std::string(tr::LOGIN_SECRET_REQUIRED) : std::string();
    }
    if (!hash_queue_->try_enter(session.address)) {
      wipe_secret(*held);
      co_return std::string(tr::LOGIN_SERVER_BUSY);
    }
    HashPlace place(hash_queue_, session.address);
    // Awaited in two statements: g++ 12 mishandles temporaries inside a co_await expression.
    auto hashing = on_hasher(
        ClaimJob{username, std::make_shared<std::string>(*held), session.connection->native_handle()});
    HashOutcome<StoredAccount> hashed = co_await std::move(hashing);
    place.leave(hashed.seconds);
    if (!hashed.result) {
      wipe_secret(*held);
      co_return std::string(tr::LOGIN_SERVER_BUSY);
    }
    StoredAccount claim = std::move(*hashed.result);
    // Another login may have claimed the name while this digest was computed:
    // then this one is checked against that claim like any later login.
    account = accounts_->find(username);
    if (!account) {
      wipe_secret(*held);
      accounts_->claim(std::move(claim));
      request_commit();
      session.secret_verified = true;
      log_category(DiagnosticCategory::Players, fmt::format("   Name \"{}\" claimed", username));
      co_return std::string();
    }
  }
  if (secret.kind == LoginSecret::Kind::Absent) co_return std::string(tr::LOGIN_NAME_CLAIMED);
  if (failed_secrets_.blocked(session.address, FailedSecretLimiter::Clock::now())) {
    wipe_secret(*held);
    co_return std::string(tr::LOGIN_TOO_MANY_ATTEMPTS);
  }
  if (!hash_queue_->try_enter(session.address)) {
    wipe_secret(*held);
    co_return std::string(tr::LOGIN_SERVER_BUSY);
  }
  HashPlace place(hash_queue_, session.address);
  auto verifying = on_hasher(VerifyJob{*account, held, session.connection->native_handle()});
  const HashOutcome<bool> verified = co_await std::move(verifying);
  place.leave(verified.seconds);
  if (!verified.result) co_return std::string(tr::LOGIN_SERVER_BUSY);
  if (!*verified.result) {
    failed_secrets_.record_failure(session.address, FailedSecretLimiter::Clock::now());
    co_return std::string(tr::LOGIN_BAD_SECRET);
  }
  session.secret_verified = true;
  co_return std::string();
}

void GameServer::refuse_login(ClientSession& session, const std::string& username, std::string_view key) {
  log_category(DiagnosticCategory::Players, fmt::format("   Login of \"{}\" refused ({})", username, key));
  session.connection->send(Protocol::pack(Map{{"type", std::string(msg::LOGIN_REFUSED)},
                                              {"message_key", std::string(key)},
                                              {"message", std::string(default_text(key))}}));
}

}  // namespace morevanth
