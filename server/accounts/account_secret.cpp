/*
 * Checks the secret in a login map, and creates and verifies account digests. make_account draws a
 * salt, runs digest over the secret and the raw salt bytes, and stores both results as hex beside
 * the iteration count. secret_matches decodes them and repeats digest with the stored count, so
 * accounts made with different counts can be checked side by side.
 */
#include "server/accounts/account_secret.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <stdexcept>

#include "shared/messages.h"

namespace morevanth {

namespace {

// The account rows keep salt and digest as lower-case hexadecimal text.
std::string to_hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // The high half goes first, as from_hex expects: 0xAF becomes "af".
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
  }
  return out;
}

// Accepts just the form to_hex writes; upper-case digits and odd lengths fail. After a failure out
// may hold the bytes decoded so far, so use it only when this returns true.
bool from_hex(std::string_view text, std::string& out) {
  if (text.size() % 2 != 0) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  out.clear();
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>((hi << 4) | lo);
  }
  return true;
}

bool digest(std::string_view secret, const std::string& salt, int iterations, unsigned char* out) {
  // Sizes are passed explicitly, so zero bytes inside the salt count too. OpenSSL returns 1 on
  // success, and out must have room for SECRET_HASH_BYTES.
  return PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           iterations, EVP_sha256(), static_cast<int>(SECRET_HASH_BYTES), out) == 1;
}

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

LoginSecret login_secret(const Value& login) {
  LoginSecret out;
  const Map* map = login.as_map();
  // A login that is not a map counts as carrying no secret, not as an invalid one.
  if (map == nullptr) return out;
  const Value* v = map->find(field::SECRET);
  if (v == nullptr || v->is_nil()) return out;
  const std::string* text = v->as_str();
  // The limits count bytes, not characters: eight two-byte characters already reach 16.
  if (text == nullptr || text->size() < MIN_SECRET_BYTES || text->size() > MAX_SECRET_BYTES) {
    out.kind = LoginSecret::Kind::Invalid;
    return out;
  }
  out.kind = LoginSecret::Kind::Valid;
  out.text = *text;
  return out;
}

StoredAccount make_account(const std::string& username, std::string_view secret, int iterations) {
  unsigned char salt[SECRET_SALT_BYTES];
  // On any result but 1 the buffer may not be random, so no account is made from it.
  if (RAND_bytes(salt, sizeof salt) != 1) throw std::runtime_error("secure random source unavailable");
  const std::string salt_bytes(reinterpret_cast<const char*>(salt), sizeof salt);
  unsigned char hash[SECRET_HASH_BYTES];
  if (iterations < 1 || !digest(secret, salt_bytes, iterations, hash))
    throw std::runtime_error("secret digest failed");
  StoredAccount account;
  account.username = username;
  account.salt = to_hex(salt, sizeof salt);
  account.secret_hash = to_hex(hash, sizeof hash);
  account.iterations = iterations;
  account.created_at = unix_now();
  // A plain memset just before the buffer goes out of scope may be optimised away; OPENSSL_cleanse
  // is not.
  OPENSSL_cleanse(hash, sizeof hash);
  return account;
}

bool secret_matches(const StoredAccount& account, std::string_view secret) {
  std::string salt;
  std::string expected;
  if (!from_hex(account.salt, salt) || !from_hex(account.secret_hash, expected)) return false;
  // The comparison below reads SECRET_HASH_BYTES bytes from expected, so a shorter digest must be
  // turned away before it.
  if (expected.size() != SECRET_HASH_BYTES || salt.empty()) return false;
  // A stored count beyond this would let a damaged row stall a worker for minutes.
  if (account.iterations < 1 || account.iterations > 10'000'000) return false;
  unsigned char got[SECRET_HASH_BYTES];
  if (!digest(secret, salt, account.iterations, got)) return false;
  const bool same = CRYPTO_memcmp(got, expected.data(), SECRET_HASH_BYTES) == 0;
  OPENSSL_cleanse(got, sizeof got);
  return same;
}

void wipe_secret(std::string& secret) {
  // The overwrite has to precede clear(), which resets the length without erasing the bytes.
  // Copies of the secret held elsewhere are not touched.
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

}  // namespace morevanth
