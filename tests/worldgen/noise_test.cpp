/*
 * Checks noise samples against stored reference values, the batch path against single samples, and
 * the wrapping of seeds into 32 bits. The reference points are used twice: with their values for
 * accuracy, and without them, joined by random and integer points, as input for the batch
 * comparison. A noise object is made for one seed, so points are grouped by seed before they are
 * sampled together.
 */
#include "server/world/noise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace morevanth {
namespace {

struct Vector {
  std::int32_t seed;
  float x;
  float y;
  double value;
};

// A file that cannot be opened gives an empty list, which the count of 2100 in the first test
// catches.
std::vector<Vector> load_vectors() {
  std::ifstream in(std::string(MOREVANTH_TEST_DATA_DIR) + "/noise/opensimplex2_fnl_vectors.jsonl");
  std::vector<Vector> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto j = nlohmann::json::parse(line);
    out.push_back({j.at("seed").get<std::int32_t>(), j.at("x").get<float>(), j.at("y").get<float>(),
                   j.at("v").get<double>()});
  }
  return out;
}

TEST(OpenSimplex2Noise, MatchesReferenceVectors) {
  const auto vectors = load_vectors();
  ASSERT_EQ(vectors.size(), 2100u);
  int near_checked = 0;
  for (const auto& v : vectors) {
    const OpenSimplex2Noise noise(v.seed);
    const double got = noise.sample(v.x, v.y);
    // Neighbouring float values lie further apart the larger they are, so far points lose
    // precision before the noise is computed and get the wider tolerance.
    const bool near = std::fabs(v.x) <= 1000.0f && std::fabs(v.y) <= 1000.0f;
    near_checked += near ? 1 : 0;
    EXPECT_NEAR(got, v.value, near ? 1e-6 : 1e-3)
        << "seed " << v.seed << " at (" << v.x << ", " << v.y << ")";
  }
  EXPECT_EQ(near_checked, 448);  // the strict tolerance really is exercised
}

// The batch path must give the very same bits as one sample at a time, for
// every tail length and on both sides of the origin.
TEST(OpenSimplex2Noise, BatchEqualsScalarBitForBit) {
  // The map iterates in seed order, so with a fixed random start each seed gets the same extra
  // points on every run.
  std::map<std::int32_t, std::vector<Vector>> by_seed;
  for (const auto& v : load_vectors()) by_seed[v.seed].push_back(v);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-5000.0f, 5000.0f);
  for (auto& [seed, list] : by_seed) {
    for (int k = 0; k < 203; ++k) list.push_back({seed, coord(rng), coord(rng), 0.0});
    // Points whose scaled coordinates are exact integers, negative and positive.
    for (float c : {-300.0f, -100.0f, 0.0f, 100.0f, -0.0f}) list.push_back({seed, c, c, 0.0});
    const OpenSimplex2Noise noise(seed);
    // Lengths 1, 7, 9 and 17 leave a remainder for blocks of 4, 8 or 16, so the code after the
    // last full block is used too.
    for (std::size_t count : {list.size(), std::size_t{1}, std::size_t{7}, std::size_t{9}, std::size_t{17}}) {
      std::vector<float> xs, ys, out(count);
      for (std::size_t k = 0; k < count; ++k) {
        xs.push_back(list[k].x);
        ys.push_back(list[k].y);
      }
      noise.sample_many(xs.data(), ys.data(), out.data(), count);
      for (std::size_t k = 0; k < count; ++k) {
        // Comparing bits is stricter than ==, which would accept 0.0 for -0.0.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(out[k]),
                  std::bit_cast<std::uint32_t>(noise.sample(xs[k], ys[k])))
            << "seed " << seed << " point " << k << " of " << count;
      }
    }
  }
}

TEST(OpenSimplex2Noise, SeedsAreIndependentAndInRange) {
  const OpenSimplex2Noise a(0), b(1);
  int differing = 0;
  for (int k = 0; k < 100; ++k) {
    const float x = static_cast<float>(k) * 7.3f, y = static_cast<float>(k) * -3.1f;
    const float va = a.sample(x, y);
    EXPECT_LE(std::fabs(va), 1.0f);
    differing += va != b.sample(x, y) ? 1 : 0;
  }
  EXPECT_GT(differing, 90);
}

TEST(WrapSeed, WrapsSumsIntoSignedRange) {
  struct Case {
    std::int64_t in;
    std::int32_t out;
  };
  // Values past the range move by 2^32: 2147483647 + 77111 = 2147560758, minus 4294967296 gives
  // -2147406538.
  const Case cases[] = {
      {0, 0},
      {-1, -1},
      {2147483647, 2147483647},
      {2147483648LL, -2147483648LL},
      {2147483647LL + 77111, -2147406538},
      {2147483647LL + 77000, -2147406649},
      {-2147483649LL, 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_seed(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace morevanth
