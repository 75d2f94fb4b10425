/*
 * Keeps one secret per key in a text file, handing back the stored one or appending a new one. The
 * key comes from account_address_key or account_local_world_key, which escape their input to a
 * single word. load_or_create_account_secret then opens and locks the file, reads it whole and
 * lets find_secret search it; only when nothing is found does it write a fresh secret. File
 * failures come back as text in the result's error field, with no secret set.
 */
#include "client/app/account_secret_store.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace morevanth {
namespace {

// A secrets file grows by one short line per server; anything larger is not ours.
constexpr off_t MAX_SECRETS_FILE_BYTES = 1024 * 1024;

// Needs exactly 64 digits (32 bytes, two digits each), so a secret cut short in the file doesn't
// pass. Upper-case digits are accepted too.
bool is_hex_secret(std::string_view text) {
  if (text.size() != ACCOUNT_SECRET_RANDOM_BYTES * 2) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string errno_text(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Closes the descriptor (and with it the lock) on every path out.
struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// The first line with this key and a valid secret wins. A matching key with a malformed secret is
// passed over, so a good line further down can still be found.
std::optional<std::string> find_secret(std::string_view contents, std::string_view key) {
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string_view::npos) end = contents.size();
    const std::string_view line = contents.substr(start, end - start);
    start = end + 1;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    std::string_view secret = line.substr(space + 1);
    // A file saved with CRLF line ends leaves a carriage return here, which would make the secret
    // 65 characters long and fail the length check.
    if (!secret.empty() && secret.back() == '\r') secret.remove_suffix(1);
    if (line.substr(0, space) == key && is_hex_secret(secret)) return std::string(secret);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> user_config_dir(const std::optional<std::string>& xdg_config_home,
                                                     const std::optional<std::string>& home) {
  if (xdg_config_home && !xdg_config_home->empty() && std::filesystem::path(*xdg_config_home).is_absolute()) {
    return std::filesystem::path(*xdg_config_home) / "morevanth";
  }
  if (home && !home->empty() && std::filesystem::path(*home).is_absolute()) {
    return std::filesystem::path(*home) / ".config" / "morevanth";
  }
  return std::nullopt;
}

namespace {

// Letters (lower-cased when asked), digits and ".-_:" stay; every other byte is %XX.
void append_key_text(std::string& key, std::string_view text, bool lower) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (char raw : text) {
    const auto c = static_cast<unsigned char>(raw);
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':') {
      key += lower ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    } else {
      // The percent sign is itself escaped, as %25, so literal text can't be mistaken for an
      // escape. For '/', byte 0x2F, the high half 2 and the low half 15 give %2F.
      key += '%';
      key += HEX[c >> 4];
      key += HEX[c & 15];
    }
  }
}

}  // namespace

std::string account_local_world_key(const std::filesystem::path& runtime_root) {
  std::string key = "local:";
  // Normalising first gives /home/ada/./game and /home/ada/game the same key. Case is kept, since
  // two paths may differ by it alone.
  append_key_text(key, runtime_root.lexically_normal().string(), false);
  return key;
}

std::string account_address_key(std::string_view host, int port) {
  std::string key;
  // A colon in the host marks it as IPv6. The brackets are added outside append_key_text, which
  // would turn them into %5B and %5D.
  const bool ipv6 = host.find(':') != std::string_view::npos;
  if (ipv6) key += '[';
  append_key_text(key, host, true);
  if (ipv6) key += ']';
  key += ':';
  key += std::to_string(port);
  return key;
}

std::string new_account_secret() {
  unsigned char bytes[ACCOUNT_SECRET_RANDOM_BYTES];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("secure random source unavailable");
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  text.reserve(sizeof bytes * 2);
  for (unsigned char b : bytes) {
    text += HEX[b >> 4];
    text += HEX[b & 15];
  }
  return text;
}

AccountSecretResult load_or_create_account_secret(const std::filesystem::path& file,
                                                  std::string_view address_key) {
  AccountSecretResult result;
  std::error_code ec;
  // A folder made here is the user's alone.
  if (std::filesystem::create_directories(file.parent_path(), ec) && !ec) {
    // create_directories answers true only when it made a folder, so one that already existed
    // keeps its permissions.
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
  }
  if (ec) {
    result.error = file.parent_path().string() + ": " + ec.message();
    return result;
  }
  FileHandle handle;
  // O_NOFOLLOW makes the open fail when the file's own name is a symbolic link; O_APPEND puts each
  // write at the current end of the file.
  handle.fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (handle.fd < 0) {
    result.error = errno_text(file.string());
    return result;
  }
  // Held until handle closes the descriptor on return, which makes search and append one step.
  // Without it two clients could both miss the key and each write a different secret.
  if (::flock(handle.fd, LOCK_EX) != 0) {
    result.error = errno_text("lock " + file.string());
    return result;
  }
  struct stat info {};
  // Asked after the lock is held, so the size includes a line another client has just added.
  if (::fstat(handle.fd, &info) != 0) {
    result.error = errno_text(file.string());
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.error = file.string() + ": not a regular file";
    return result;
  }
  if ((info.st_mode & 0777) != 0600 && ::fchmod(handle.fd, 0600) != 0) {
    result.error = errno_text("chmod " + file.string());
    return result;
  }
  if (info.st_size > MAX_SECRETS_FILE_BYTES) {
    result.error = file.string() + ": larger than 1 MiB, not read";
    return result;
  }
  std::string contents(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t have = 0;
  while (have < contents.size()) {
    const ssize_t got =
        ::pread(handle.fd, contents.data() + have, contents.size() - have, static_cast<off_t>(have));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = errno_text(file.string());
      return result;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  // Drops the zero bytes left at the end if the file turned out shorter than its reported size.
  contents.resize(have);
  if (auto secret = find_secret(contents, address_key)) {
    result.secret = std::move(secret);
    return result;
  }
  std::string secret;
  try {
    secret = new_account_secret();
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }
  std::string line;
  // If the last line has no newline, as after an interrupted write or a hand edit, the new entry
  // would otherwise run into it and not be found again.
  if (!contents.empty() && contents.back() != '\n') line += '\n';
  line += std::string(address_key) + ' ' + secret + '\n';
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t put = ::write(handle.fd, line.data() + written, line.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      result.error = errno_text(file.string());
      return result;
    }
    written += static_cast<std::size_t>(put);
  }
  // The new secret is handed out only once it is on disk; one lost after its first login could not
  // be presented again.
  if (::fsync(handle.fd) != 0) {
    result.error = errno_text(file.string());
    return result;
  }
  result.secret = std::move(secret);
  result.created = true;
  return result;
}

}  // namespace morevanth
