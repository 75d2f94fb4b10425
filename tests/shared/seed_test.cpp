#include "shared/seed.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace morevanth {
namespace {

TEST(SeedFromString, Md5Modulo2To31) {
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"abc", 685866866}, {"", 1828209278}, {"MOREVANTH", 2036960540}, {"hello world", 257609155}};
  for (const auto& [text, seed] : cases) EXPECT_EQ(seed_from_string(text), seed) << text;
}

TEST(SeededRandom, SameSeedSameSequence) {
  SeededRandom a(685866866);
  SeededRandom b(685866866);
  SeededRandom c(685866867);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const auto x = a.randint(0, 1000000);
    EXPECT_EQ(x, b.randint(0, 1000000));
    differs = differs || x != c.randint(0, 1000000);
    EXPECT_EQ(a.random(), b.random());
  }
  EXPECT_TRUE(differs);
}

TEST(SeededRandom, RandintCoversBothEndsAndNothingElse) {
  SeededRandom r(7);
  std::set<std::int64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const auto n = r.randint(-2, 2);
    ASSERT_GE(n, -2);
    ASSERT_LE(n, 2);
    seen.insert(n);
  }
  EXPECT_EQ(seen, (std::set<std::int64_t>{-2, -1, 0, 1, 2}));
  EXPECT_EQ(r.randint(5, 5), 5);
  const auto swapped = r.randint(9, 3);
  EXPECT_GE(swapped, 3);
  EXPECT_LE(swapped, 9);
  const auto wide = r.randint(INT64_MIN, INT64_MAX);  // full range must not overflow
  (void)wide;
}

TEST(SeededRandom, RandomIsInHalfOpenUnitInterval) {
  SeededRandom r(1);
  double lo = 1.0;
  double hi = 0.0;
  for (int i = 0; i < 5000; ++i) {
    const double x = r.random();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  EXPECT_LT(lo, 0.01);
  EXPECT_GT(hi, 0.99);
}

TEST(SeededRandom, ChoicePicksEveryElementAndRejectsEmpty) {
  SeededRandom r(3);
  const std::vector<std::string> names = {"tree", "rock", "scrap"};
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(r.choice(names));
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_THROW(r.choice(std::vector<int>{}), std::out_of_range);
}

// Worlds are generated from these sequences, so they must not change between
// builds. Reference values from an independent MT19937 (init_genrand seeding):
// the 53-bit real of seed 42 is the well-known 0.3745401188473625, and randint
// keeps the top 7 bits of each output and rejects those >= 100.
TEST(SeededRandom, SequenceMatchesReferenceGenerator) {
  SeededRandom first(42);
  EXPECT_EQ(first.random(), 0.3745401188473625);
  SeededRandom r(42);
  std::vector<std::int64_t> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(r.randint(0, 99));
  EXPECT_EQ(draws, (std::vector<std::int64_t>{47, 23, 93, 99, 76, 76}));
}

}  // namespace
}  // namespace morevanth
