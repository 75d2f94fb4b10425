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

// Hashing jobs: plain callables holding the one copy of the secret, which is
// wiped when the job is done with it.
struct ClaimJob {
  std::string username;
  std::shared_ptr<std::string> secret;
  StoredAccount operator()() const {
    StoredAccount account = make_account(username, *secret);
    wipe_secret(*secret);
    return account;
  }
};

struct VerifyJob {
  StoredAccount account;
  std::shared_ptr<std::string> secret;
  bool operator()() const {
    const bool same = secret_matches(account, *secret);
    wipe_secret(*secret);
    return same;
  }
};

std::string_view default_text(std::string_view key) {
  if (key == tr::LOGIN_NAME_CLAIMED) return "This name is claimed; log in with its secret.";
  if (key == tr::LOGIN_BAD_SECRET) return "Wrong secret for this name.";
  if (key == tr::LOGIN_SECRET_REQUIRED) return "This server needs a secret with every login.";
  if (key == tr::LOGIN_TOO_MANY_ATTEMPTS) return "Too many wrong secrets; try again in a minute.";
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
    // Awaited in two statements: g++ 12 mishandles temporaries inside a co_await expression.
    auto hashing = on_hasher(ClaimJob{username, std::make_shared<std::string>(*held)});
    StoredAccount claim = co_await std::move(hashing);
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
  auto verifying = on_hasher(VerifyJob{*account, held});
  const bool same = co_await std::move(verifying);
  if (!same) {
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
