// World seeds from text, and the deterministic random generator built from a seed.
#pragma once

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string_view>

namespace morevanth {

// MD5 of the UTF-8 bytes read as an unsigned big-endian number, modulo 2^31:
// a seed from 0 to 2147483647 ("abc" gives 685866866).
std::int64_t seed_from_string(std::string_view text);

// Mersenne Twister (MT19937) seeded with an integer. Results are derived from the
// raw 32-bit outputs by fixed arithmetic (not by the standard library's
// distributions, whose algorithms differ between implementations), so one seed
// yields one sequence everywhere.
class SeededRandom {
 public:
  explicit SeededRandom(std::int64_t seed);

  // Uniform integer n with a <= n <= b (both ends included; the ends may come in
  // either order).
  std::int64_t randint(std::int64_t a, std::int64_t b);
  // Uniform real in [0, 1) with 53 random bits.
  double random();
  // Uniform index in [0, n); n must be positive.
  std::uint64_t below(std::uint64_t n);

  // A uniformly chosen element; throws std::out_of_range on an empty sequence.
  template <typename Sequence>
  const auto& choice(const Sequence& seq) {
    if (std::size(seq) == 0) throw std::out_of_range("SeededRandom::choice on an empty sequence");
    return *(std::begin(seq) + static_cast<std::ptrdiff_t>(below(std::size(seq))));
  }

 private:
  // The top `bits` bits (1..64) of as many raw outputs as needed.
  std::uint64_t random_bits(int bits);

  std::mt19937 engine_;
};

}  // namespace morevanth
