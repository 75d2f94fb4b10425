// The client's account secrets: one random secret per server address, kept in the
// user's configuration folder in a file only the user can read. The server
// binds a claimed player name to the secret that first logged in with it, so the
// same secret must come back on every later login to that server.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morevanth {

inline constexpr std::string_view ACCOUNT_SECRETS_FILE = "account_secrets.txt";
inline constexpr std::size_t ACCOUNT_SECRET_RANDOM_BYTES = 32;

// "$XDG_CONFIG_HOME/morevanth" when that variable holds an absolute path, else
// "$HOME/.config/morevanth"; nothing when neither is usable.
std::optional<std::filesystem::path> user_config_dir(const std::optional<std::string>& xdg_config_home,
                                                     const std::optional<std::string>& home);

// The key a secret is kept under: lower-cased host and port ("[::1]:6000" for
// IPv6); bytes outside letters, digits and ".-_:[]" are written as %XX, so a
// key is always one word on its line.
std::string account_address_key(std::string_view host, int port);

// The key of the single-player world kept in `runtime_root`: the local server
// keeps one world whatever port it is started on, so its secret follows the
// world's folder, not the port ("local:%2Fhome%2Fada%2Fgame").
std::string account_local_world_key(const std::filesystem::path& runtime_root);

// 32 bytes from the secure random source as 64 lower-case hex digits. Throws
// std::runtime_error when the source fails.
std::string new_account_secret();

struct AccountSecretResult {
  std::optional<std::string> secret;  // nothing on failure
  bool created = false;               // a new secret was written for this address
  std::string error;                  // why there is no secret
};

// The secret kept for `address_key` in `file`, created (with its folder) on first
// use. The file is created with mode 0600 and put back to 0600 when it was
// wider; it holds "address secret" lines, and lines of any other form are left
// as they are and ignored. Several clients may call this at once (file lock).
AccountSecretResult load_or_create_account_secret(const std::filesystem::path& file,
                                                  std::string_view address_key);

}  // namespace morevanth
