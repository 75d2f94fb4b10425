// Account secrets, the login limits and the book of claimed names, without a server.
#include <gtest/gtest.h>

#include "database/scratch_dir.h"
#include "server/accounts/account_book.h"
#include "server/accounts/account_secret.h"
#include "server/accounts/login_limits.h"

namespace morevanth {
namespace {

// Few iterations: these tests are about the rules, not the cost.
constexpr int FAST = 1000;

// A login that is no map, or whose secret is missing or null, counts as Absent. A secret that is
// there but has the wrong type or length is Invalid, so the two can be answered differently.
// Accepted lengths run from 16 to 256 bytes, both ends included.
TEST(AccountSecret, LoginSecretKinds) {
  using Kind = LoginSecret::Kind;
  const std::vector<std::pair<Value, Kind>> cases = {
      {Map{}, Kind::Absent},
      {Map{{"secret", nullptr}}, Kind::Absent},
      {Map{{"secret", std::string(16, 'a')}}, Kind::Valid},
      {Map{{"secret", std::string(256, 'a')}}, Kind::Valid},
      {Map{{"secret", std::string(15, 'a')}}, Kind::Invalid},
      {Map{{"secret", std::string(257, 'a')}}, Kind::Invalid},
      {Map{{"secret", std::string(1 << 20, 'a')}}, Kind::Invalid},
      {Map{{"secret", 12345678901234567}}, Kind::Invalid},
      {Map{{"secret", Array{std::string(20, 'a')}}}, Kind::Invalid},
      {Map{{"secret", Bytes(20, 1)}}, Kind::Invalid},
      {Value("not a map"), Kind::Absent},
  };
  for (const auto& [login, kind] : cases) {
    const LoginSecret s = login_secret(login);
    EXPECT_EQ(s.kind, kind);
    // Text is handed on only for a valid secret, so a rejected one cannot be used by mistake.
    if (kind != Kind::Valid) {
      EXPECT_TRUE(s.text.empty());
    }
  }
  EXPECT_EQ(login_secret(Map{{"secret", std::string(20, 'q')}}).text, std::string(20, 'q'));
}

TEST(AccountSecret, OnlyTheSameSecretMatchesAndSaltsDiffer) {
  const std::string secret = "sixteen bytes or more";
  // The same name and secret are used twice, so only the random salt can make the two records
  // differ.
  const StoredAccount a = make_account("Ann", secret, FAST);
  const StoredAccount b = make_account("Ann", secret, FAST);
  EXPECT_EQ(a.username, "Ann");
  EXPECT_EQ(a.iterations, FAST);
  // Salt and hash are kept as text with two characters per byte.
  EXPECT_EQ(a.salt.size(), 2 * SECRET_SALT_BYTES);
  EXPECT_EQ(a.secret_hash.size(), 2 * SECRET_HASH_BYTES);
  EXPECT_NE(a.salt, b.salt);
  EXPECT_NE(a.secret_hash, b.secret_hash);
  EXPECT_EQ(a.secret_hash.find(secret), std::string::npos);
  EXPECT_TRUE(secret_matches(a, secret));
  EXPECT_TRUE(secret_matches(b, secret));
  // The comparison is exact: a trailing blank or a capital letter makes another secret.
  EXPECT_FALSE(secret_matches(a, "sixteen bytes or more "));
  EXPECT_FALSE(secret_matches(a, "Sixteen bytes or more"));

  // A damaged record never matches, whatever the secret.
  auto damaged = [&](auto change) {
    // Works on a copy, so each kind of damage starts from the good record.
    StoredAccount c = a;
    change(c);
    return secret_matches(c, secret);
  };
  EXPECT_FALSE(damaged([](StoredAccount& c) { c.salt = "zz"; }));
  EXPECT_FALSE(damaged([](StoredAccount& c) { c.salt.clear(); }));
  EXPECT_FALSE(damaged([](StoredAccount& c) { c.secret_hash.pop_back(); }));
  // Picks a character that differs from the present one, so the length stays right and only the
  // value is wrong.
  EXPECT_FALSE(damaged([](StoredAccount& c) { c.secret_hash[0] = c.secret_hash[0] == 'a' ? 'b' : 'a'; }));
  EXPECT_FALSE(damaged([](StoredAccount& c) { c.iterations = 0; }));
  // The iteration count goes into the hash, so even one round more gives a different result.
  EXPECT_FALSE(damaged([](StoredAccount& c) { c.iterations = FAST + 1; }));
  // A count this large would stall the test if it were really computed.
  EXPECT_FALSE(damaged([](StoredAccount& c) { c.iterations = 2'000'000'000; }));
}

TEST(AccountSecret, WipeOverwritesAndEmpties) {
  std::string secret = "a secret to forget";
  wipe_secret(secret);
  EXPECT_TRUE(secret.empty());
}

TEST(LoginLimits, FiveFailuresAMinutePerAddress) {
  FailedSecretLimiter limiter;
  // The time is passed to each call, so a whole minute can be tested without waiting.
  const auto t0 = FailedSecretLimiter::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 4; ++i) limiter.record_failure("10.0.0.1", t0 + std::chrono::seconds(i));
  // The four failures at 0 to 3 s stay one below the limit; the fifth, at 10 s, blocks.
  EXPECT_FALSE(limiter.blocked("10.0.0.1", t0 + std::chrono::seconds(5)));
  limiter.record_failure("10.0.0.1", t0 + std::chrono::seconds(10));
  EXPECT_TRUE(limiter.blocked("10.0.0.1", t0 + std::chrono::seconds(10)));
  EXPECT_FALSE(limiter.blocked("10.0.0.2", t0 + std::chrono::seconds(10)));  // others unaffected
  // The failure at 0 s is 59 s old and still counts, so there are five in the window.
  EXPECT_TRUE(limiter.blocked("10.0.0.1", t0 + std::chrono::seconds(59)));
  // The oldest failure leaves the window at 60 s: four remain.
  EXPECT_FALSE(limiter.blocked("10.0.0.1", t0 + std::chrono::seconds(60)));
  // The newest failure, from 10 s, is now 61 s old, so none is left.
  EXPECT_FALSE(limiter.blocked("10.0.0.1", t0 + std::chrono::seconds(71)));
  EXPECT_EQ(limiter.addresses(), 0u);  // forgotten once every failure is old
}

TEST(LoginLimits, RememberedAddressesAreBounded) {
  FailedSecretLimiter limiter;
  const auto t0 = FailedSecretLimiter::Clock::time_point{} + std::chrono::hours(1);
  // Each address is new and fails once, so 50 more arrive than may be remembered. Without the
  // bound, a stream of new addresses would grow the table without end.
  for (std::size_t i = 0; i < FailedSecretLimiter::MAX_ADDRESSES + 50; ++i) {
    limiter.record_failure("a" + std::to_string(i), t0 + std::chrono::milliseconds(i));
  }
  EXPECT_EQ(limiter.addresses(), FailedSecretLimiter::MAX_ADDRESSES);
}

TEST(LoginLimits, PreLoginSlotsOverallAndPerAddress) {
  // Five slots overall and two per address. They are shared because a PreLoginSlotHold takes a
  // shared pointer to them.
  auto shared = std::make_shared<PreLoginSlots>(5, 2);
  PreLoginSlots& slots = *shared;
  EXPECT_TRUE(slots.try_take("10.0.0.1"));
  EXPECT_TRUE(slots.try_take("10.0.0.1"));
  EXPECT_FALSE(slots.try_take("10.0.0.1"));  // per address
  EXPECT_TRUE(slots.try_take("10.0.0.2"));
  EXPECT_TRUE(slots.try_take("127.0.0.1"));
  EXPECT_TRUE(slots.try_take("127.0.0.1"));  // loopback: only the overall limit
  // This address holds nothing yet, but 2 + 1 + 2 slots are already out, which is the overall
  // limit of 5.
  EXPECT_FALSE(slots.try_take("10.0.0.3"));  // overall
  EXPECT_EQ(slots.in_use(), 5u);
  {
    PreLoginSlotHold hold(shared, "10.0.0.1");  // gives one of 10.0.0.1's back when done
  }
  EXPECT_EQ(slots.in_use_by("10.0.0.1"), 1u);
  EXPECT_TRUE(slots.try_take("10.0.0.1"));
  slots.release("never taken");  // ignored
  // The total went from 5 to 4 with the hold and back to 5 with the new take; the stray release
  // must not lower it.
  EXPECT_EQ(slots.in_use(), 5u);
}

TEST(AccountBook, ChangesAreSeenAtOnceAndStoredWithASave) {
  testing::ScratchDir dir;
  Database db(dir.file("world.db"));
  db.connect();
  // Declared after the database it points to, so it is destroyed first.
  AccountBook book(&db);
  EXPECT_FALSE(book.find("Ann"));
  book.claim(make_account("Ann", "sixteen bytes or more", FAST));
  ASSERT_TRUE(book.find("Ann"));
  EXPECT_FALSE(db.load_account("Ann"));  // not before a save

  // A failed save keeps the claim for the next one.
  std::vector<AccountChange> changes = book.begin_save();
  ASSERT_EQ(changes.size(), 1u);
  // Reporting failure makes the change pending again, so the next begin_save() hands out the same
  // one.
  book.finish_save(false);
  EXPECT_TRUE(book.find("Ann"));
  changes = book.begin_save();
  ASSERT_EQ(changes.size(), 1u);
  // A save has a fixed order: begin_save() hands out the changes, write() passes them to the
  // database, save_all() stores them, and finish_save() comes last because only then is the
  // outcome known.
  AccountBook::write(db, changes);
  db.save_all();
  book.finish_save(true);
  ASSERT_TRUE(db.load_account("Ann"));
  EXPECT_TRUE(secret_matches(*db.load_account("Ann"), "sixteen bytes or more"));

  // A release hides the stored claim at once and removes it with the next save.
  book.release("Ann");
  // The pending release outranks the row that is still stored, so the name is free before the
  // save.
  EXPECT_FALSE(book.find("Ann"));
  EXPECT_TRUE(db.load_account("Ann"));
  AccountBook::write(db, book.begin_save());
  db.save_all();
  book.finish_save(true);
  EXPECT_FALSE(db.load_account("Ann"));
  // After a successful save nothing is pending, so the release is not written twice.
  EXPECT_TRUE(book.begin_save().empty());
}

}  // namespace
}  // namespace morevanth
