/*
 * Turns each snapshot into a short run of bytes and hashes a list's runs into one MD5, so that
 * lists can be compared by digest. Fields become 32-bit integers gathered in an Entry, which is
 * written out as bytes, in some cases with the facing text behind them. One value that does not
 * fit empties the whole entry, and an empty entry adds nothing to the digest. The hash context
 * belongs to the thread, so one Digest must be finished before the next starts there.
 */
#include "server/replication/signatures.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace morevanth {

namespace {

std::optional<std::int32_t> fit32(double v) {
  // NaN would pass both range comparisons below, and converting it to an integer is undefined, so
  // it has to stop here.
  if (!std::isfinite(v)) return std::nullopt;
  if (v < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      v > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(v);
}

std::optional<std::int32_t> round_half_even(double v) {
  // Non-finite input counts as 0 and keeps the entry; only a finite value out of range fails it.
  // Of the finite ones, 2.5 gives 2 and 3.5 gives 4.
  if (!std::isfinite(v)) return 0;
  return fit32(std::nearbyint(v));  // default rounding mode: to nearest, ties to even
}

// Integer field: an absent value counts as `absent`; a non-integer fails the entry.
std::optional<std::int32_t> int_field(const Map& m, std::string_view key, std::int32_t absent = 0) {
  const Value* v = m.find(key);
  if (v == nullptr || v->is_nil()) return absent;
  if (auto i = v->as_int()) {
    if (*i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(*i);
  }
  // Fractions are cut toward zero, not rounded: 7.9 gives 7 and -7.9 gives -7.
  if (auto d = v->as_number()) return fit32(std::trunc(*d));
  if (auto b = v->as_bool()) return *b ? 1 : 0;
  return std::nullopt;
}

// MD5 once fetched, and one context per thread that every digest reuses: the
// passes digest hundreds of lists, and a fresh context and implicit fetch
// each time cost more than the hashing.
const EVP_MD* md5() {
  static const EVP_MD* md = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched != nullptr ? fetched : EVP_md5();
  }();
  return md;
}

// Instances on one thread share a context that the constructor restarts: a second Digest begun
// before finish() would discard what the first had added.
class Digest {
 public:
  Digest() { EVP_DigestInit_ex(context(), md5(), nullptr); }

  void add(const std::string& text) { EVP_DigestUpdate(context(), text.data(), text.size()); }

  Signature finish() {
    Signature out{};
    unsigned int len = 0;
    EVP_DigestFinal_ex(context(), out.data(), &len);
    return out;
  }

 private:
  static EVP_MD_CTX* context() {
    thread_local std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                             EVP_MD_CTX_free);
    return ctx.get();
  }
};

// Collects the integers of one entry; any failure drops the whole entry.
struct Entry {
  std::vector<std::int32_t> ints;
  bool ok = true;
  void push(std::optional<std::int32_t> v) {
    if (!v) {
      // The flag stays down, so later good values cannot bring the entry back.
      ok = false;
      return;
    }
    ints.push_back(*v);
  }
};

void append_facing(std::string& out, const Map& m) {
  const Value* f = m.find("facing_direction");
  if (f == nullptr) return;
  if (const std::string* s = f->as_str(); s != nullptr && !s->empty()) out += *s;
}

// The integers little-endian, 4 bytes each, as the digest takes them.
std::string entry_bytes(const Entry& e) {
  std::string out;
  // The 12 spare bytes are room for the facing text that callers may append.
  out.reserve(e.ints.size() * 4 + 12);
  for (std::int32_t i : e.ints) {
    // The unsigned copy keeps the two's complement bits: -2 goes out as fe ff ff ff, and 258 as 02
    // 01 00 00.
    const auto u = static_cast<std::uint32_t>(i);
    out.push_back(static_cast<char>(u & 0xff));
    out.push_back(static_cast<char>((u >> 8) & 0xff));
    out.push_back(static_cast<char>((u >> 16) & 0xff));
    out.push_back(static_cast<char>((u >> 24) & 0xff));
  }
  return out;
}

}  // namespace

std::optional<std::int32_t> quantize(const Value* v) {
  if (v == nullptr) return 0;
  auto n = v->as_number();
  if (!n) return 0;
  return round_half_even(*n);
}

std::string state_signature_entry(const Map& m) {
  Entry e;
  e.push(int_field(m, "id"));
  auto type = int_field(m, "type");
  e.push(type);
  e.push(quantize(m.find("x")));
  e.push(quantize(m.find("y")));
  // A missing type was read as 0, so such an entry is treated as a player and gets its facing text
  // too.
  const bool is_player = type && *type == 0;
  const bool is_resource = type && *type == 5;
  if (is_resource) {
    const Value* bh = m.find("being_harvested");
    bool harvested = false;
    if (bh != nullptr) harvested = bh->as_bool().value_or(bh->as_number().value_or(0.0) != 0.0);
    e.push(harvested ? 1 : 0);
    const Value* hid = m.find("harvester_id");
    // Unlike int_field, an id that is missing or does not fit leaves 0 here and does not fail the
    // entry.
    std::int32_t harvester = 0;
    if (hid != nullptr) {
      if (auto i = hid->as_int(); i && *i >= std::numeric_limits<std::int32_t>::min() &&
                                  *i <= std::numeric_limits<std::int32_t>::max()) {
        harvester = static_cast<std::int32_t>(*i);
      }
    }
    e.push(harvester);
    double progress = m.get_number("harvest_progress", 0.0);
    // The clamp alone would turn positive infinity into 1, a full 100 percent; this makes it 0.
    if (!std::isfinite(progress)) progress = 0.0;
    progress = std::clamp(progress, 0.0, 1.0);
    // Progress counts in whole percent: 0.456 becomes 46, and a move to 0.458 leaves the digest
    // alone.
    e.push(round_half_even(progress * 100.0));
    e.push(int_field(m, "health"));
  } else {
    e.push(quantize(m.find("vx")));
    e.push(quantize(m.find("vy")));
  }
  if (!e.ok) return {};
  std::string out = entry_bytes(e);
  if (is_player) append_facing(out, m);
  return out;
}

// No type goes in, so the facing text is added for whatever entry carries one.
std::string players_signature_entry(const Map& m) {
  Entry e;
  e.push(int_field(m, "id"));
  e.push(quantize(m.find("x")));
  e.push(quantize(m.find("y")));
  e.push(quantize(m.find("vx")));
  e.push(quantize(m.find("vy")));
  if (!e.ok) return {};
  std::string out = entry_bytes(e);
  append_facing(out, m);
  return out;
}

Signature signature_of(const std::vector<const std::string*>& entries) {
  // One digest update over the joined entries: the same digest, without the
  // cost of an update call per entry.
  thread_local std::string joined;
  joined.clear();
  for (const std::string* e : entries) {
    if (e != nullptr) joined += *e;
  }
  Digest digest;
  digest.add(joined);
  return digest.finish();
}

Signature state_signature(const std::vector<const Map*>& entries) {
  Digest digest;
  for (const Map* m : entries) {
    if (m != nullptr) digest.add(state_signature_entry(*m));
  }
  return digest.finish();
}

Signature players_signature(const std::vector<const Map*>& entries) {
  Digest digest;
  for (const Map* m : entries) {
    if (m != nullptr) digest.add(players_signature_entry(*m));
  }
  return digest.finish();
}

}  // namespace morevanth
