// The in-memory form of every message and map record that crosses the wire or
// the database: a small dynamically typed value (nil, bool, integer, float, text,
// bytes, array, insertion-ordered map). Reading never throws: typed accessors
// return std::optional, and the map helpers take a default for a missing key or
// a value of the wrong type.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace morevanth {

class Value;
using Array = std::vector<Value>;
using Bytes = std::vector<std::uint8_t>;

// A map that keeps its keys in insertion order (the order is visible on the wire,
// for example in an inventory's `items`). Setting an existing key replaces its
// value in place. Lookups scan from the back so that, for a decoded map holding a
// key twice, the later entry wins.
class Map {
 public:
  using Entry = std::pair<std::string, Value>;

  Map() = default;
  Map(std::initializer_list<Entry> entries);

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Inserts or replaces; returns the stored value.
  Value& set(std::string_view key, Value value);
  // Appends without looking for an existing key (decoder fast path).
  void append(std::string key, Value value);
  bool erase(std::string_view key);

  // Defined after Value: clang instantiates these where they are written, and
  // they need Value to be a complete type.
  std::size_t size() const;
  bool empty() const;
  void reserve(std::size_t n);
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;
  std::vector<Entry>::iterator begin();
  std::vector<Entry>::iterator end();
  const std::vector<Entry>& entries() const { return entries_; }

  // Typed reads with a fallback for a missing key or a value of another type.
  // get_int accepts only integers; get_number accepts integers and floats.
  std::int64_t get_int(std::string_view key, std::int64_t fallback = 0) const;
  double get_number(std::string_view key, double fallback = 0.0) const;
  bool get_bool(std::string_view key, bool fallback = false) const;
  std::string get_str(std::string_view key, std::string_view fallback = {}) const;
  const Map* get_map(std::string_view key) const;
  const Array* get_array(std::string_view key) const;

  friend bool operator==(const Map& a, const Map& b);

 private:
  std::vector<Entry> entries_;
};

class Value {
 public:
  enum class Kind { Nil, Bool, Int, UInt, Float, Str, Bin, Array, Map };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int i) : data_(static_cast<std::int64_t>(i)) {}
  Value(long i) : data_(static_cast<std::int64_t>(i)) {}
  Value(long long i) : data_(static_cast<std::int64_t>(i)) {}
  Value(unsigned u) : data_(static_cast<std::int64_t>(u)) {}
  Value(unsigned long u) { set_unsigned(u); }
  Value(unsigned long long u) { set_unsigned(u); }
  Value(double d) : data_(d) {}
  Value(float f) : data_(static_cast<double>(f)) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(Bytes b) : data_(std::move(b)) {}
  Value(morevanth::Array a) : data_(std::move(a)) {}
  Value(morevanth::Map m) : data_(std::move(m)) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_nil() const { return kind() == Kind::Nil; }
  bool is_bool() const { return kind() == Kind::Bool; }
  // Int holds every integer that fits int64; UInt only those above INT64_MAX.
  bool is_int() const { return kind() == Kind::Int || kind() == Kind::UInt; }
  bool is_float() const { return kind() == Kind::Float; }
  bool is_number() const { return is_int() || is_float(); }
  bool is_str() const { return kind() == Kind::Str; }
  bool is_bin() const { return kind() == Kind::Bin; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_map() const { return kind() == Kind::Map; }

  std::optional<bool> as_bool() const;
  // Integers only; a UInt above INT64_MAX does not fit and yields nothing.
  std::optional<std::int64_t> as_int() const;
  std::optional<std::uint64_t> as_uint() const;
  // Integers or floats.
  std::optional<double> as_number() const;
  const std::string* as_str() const { return std::get_if<std::string>(&data_); }
  const Bytes* as_bin() const { return std::get_if<Bytes>(&data_); }
  const morevanth::Array* as_array() const { return std::get_if<morevanth::Array>(&data_); }
  morevanth::Array* as_array() { return std::get_if<morevanth::Array>(&data_); }
  const morevanth::Map* as_map() const { return std::get_if<morevanth::Map>(&data_); }
  morevanth::Map* as_map() { return std::get_if<morevanth::Map>(&data_); }

  // Raw access for encoders; the caller has checked kind().
  std::int64_t raw_int() const { return std::get<std::int64_t>(data_); }
  std::uint64_t raw_uint() const { return std::get<std::uint64_t>(data_); }
  double raw_float() const { return std::get<double>(data_); }
  bool raw_bool() const { return std::get<bool>(data_); }

  friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

 private:
  void set_unsigned(unsigned long long u);

  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Bytes,
               morevanth::Array, morevanth::Map>
      data_;
};

inline std::size_t Map::size() const { return entries_.size(); }
inline bool Map::empty() const { return entries_.empty(); }
inline void Map::reserve(std::size_t n) { entries_.reserve(n); }
inline std::vector<Map::Entry>::const_iterator Map::begin() const { return entries_.begin(); }
inline std::vector<Map::Entry>::const_iterator Map::end() const { return entries_.end(); }
inline std::vector<Map::Entry>::iterator Map::begin() { return entries_.begin(); }
inline std::vector<Map::Entry>::iterator Map::end() { return entries_.end(); }

// Readable one-line rendering for logs and test failure messages (JSON-like).
std::string to_debug_string(const Value& v);

}  // namespace morevanth
