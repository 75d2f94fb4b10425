// Account secrets: what a login's `secret` must look like, and how a claimed
// name keeps it (a random salt and a slow PBKDF2-HMAC-SHA256 digest; the secret
// itself is never kept). Hashing takes tens of milliseconds on purpose: callers
// run it off the event loop.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "server/database/database.h"
#include "shared/value.h"

namespace morevanth {

inline constexpr std::size_t MIN_SECRET_BYTES = 16;
inline constexpr std::size_t MAX_SECRET_BYTES = 256;
// About 75 ms per hash on one core of the reference machine.
inline constexpr int SECRET_HASH_ITERATIONS = 150000;
inline constexpr std::size_t SECRET_SALT_BYTES = 16;
inline constexpr std::size_t SECRET_HASH_BYTES = 32;

// What a login map carries under `secret`.
struct LoginSecret {
  enum class Kind { Absent, Valid, Invalid };
  Kind kind = Kind::Absent;
  std::string text;  // only for Valid
};

// Absent when the key is missing or nil; Valid for a text of 16 to 256 bytes;
// Invalid for every other type or size (the text is not copied then).
LoginSecret login_secret(const Value& login);

// A new account for `secret`: fresh salt from the secure random source, the
// digest at `iterations`. Throws std::runtime_error when either fails.
StoredAccount make_account(const std::string& username, std::string_view secret,
                           int iterations = SECRET_HASH_ITERATIONS);

// Whether `secret` gives the account's digest; the comparison takes the same
// time wherever the digests differ. A record with unusable fields never matches.
bool secret_matches(const StoredAccount& account, std::string_view secret);

// Overwrites the bytes of a secret that is no longer needed.
void wipe_secret(std::string& secret);

}  // namespace morevanth
