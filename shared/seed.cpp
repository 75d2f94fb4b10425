/*
 * Derives a numeric seed from text and draws reproducible numbers from one engine. Every draw
 * advances that engine, so the order and number of calls are part of the result. randint relies on
 * below, which relies on random_bits, while random takes raw outputs itself.
 */
#include "shared/seed.h"

#include <openssl/evp.h>

#include <bit>

namespace morevanth {

std::int64_t seed_from_string(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16) {
    return 0;
  }
  // 2^31 divides 2^32, so the 128-bit number modulo 2^31 is its last four bytes
  // with the top bit cleared.
  const std::uint32_t tail = (std::uint32_t{digest[12]} << 24) | (std::uint32_t{digest[13]} << 16) |
                             (std::uint32_t{digest[14]} << 8) | std::uint32_t{digest[15]};
  return static_cast<std::int64_t>(tail & 0x7fffffffu);
}

namespace {
std::mt19937 make_engine(std::int64_t seed) {
  const auto bits = static_cast<std::uint64_t>(seed);
  // Seeds up to 2^32 - 1 go in directly; larger and negative ones are split into two words, so -1
  // becomes 0xffffffff twice.
  if (bits <= 0xffffffffu) return std::mt19937(static_cast<std::uint32_t>(bits));
  std::seed_seq seq{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  return std::mt19937(seq);
}
}  // namespace

SeededRandom::SeededRandom(std::int64_t seed) : engine_(make_engine(seed)) {}

std::uint64_t SeededRandom::random_bits(int bits) {
  if (bits <= 32) return static_cast<std::uint64_t>(engine_()) >> (32 - bits);
  // Two statements fix which output is the low half; inside one expression the order of the two
  // calls would be unspecified.
  const std::uint64_t low = engine_();
  const std::uint64_t high = static_cast<std::uint64_t>(engine_()) >> (64 - bits);
  return (high << 32) | low;
}

std::uint64_t SeededRandom::below(std::uint64_t n) {
  if (n <= 1) return 0;
  // Rejection sampling on the smallest number of bits that covers n - 1: unbiased,
  // and on average fewer than two draws.
  const int bits = std::bit_width(n - 1);
  // For n = 5 this draws 3 bits, 0 to 7, and draws again on 5, 6 or 7.
  std::uint64_t r = random_bits(bits);
  while (r >= n) r = random_bits(bits);
  return r;
}

std::int64_t SeededRandom::randint(std::int64_t a, std::int64_t b) {
  if (b < a) std::swap(a, b);
  const std::uint64_t span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
  // Here span + 1 would wrap to 0 and below(0) returns 0, so the full range takes raw bits.
  if (span == ~std::uint64_t{0}) return static_cast<std::int64_t>(random_bits(64));
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + below(span + 1));
}

double SeededRandom::random() {
  const std::uint32_t a = engine_() >> 5;
  const std::uint32_t b = engine_() >> 6;
  // 27 bits times 2^26 plus 26 bits, divided by 2^53, stays below 1.
  return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

}  // namespace morevanth
