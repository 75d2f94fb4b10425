/*
 * Turns Value trees into MessagePack bytes appended to a caller's string. put_value picks an
 * encoder from the value's kind, and arrays and maps call back into it for their contents, so a
 * tree is written depth first with each header ahead of what it describes. No state is kept
 * between calls apart from the output string.
 */
#include "shared/protocol.h"

#include <cstring>

namespace morevanth {

namespace {

// Writes the tag, then the low `bytes` bytes of v, highest first. Shifting keeps the result
// independent of the host's byte order: tag 0xcd with v = 0x1234 gives cd 12 34. buf holds the tag
// plus 8 bytes, so `bytes` must not exceed 8.
void put_be(std::string& out, std::uint8_t tag, std::uint64_t v, int bytes) {
  char buf[9];
  buf[0] = static_cast<char>(tag);
  for (int i = 0; i < bytes; ++i) buf[1 + i] = static_cast<char>((v >> (8 * (bytes - 1 - i))) & 0xffu);
  out.append(buf, static_cast<std::size_t>(bytes) + 1);
}

void put_uint(std::string& out, std::uint64_t u) {
  if (u <= 0x7f) {
    out += static_cast<char>(u);
  } else if (u <= 0xff) {
    put_be(out, 0xcc, u, 1);
  } else if (u <= 0xffff) {
    put_be(out, 0xcd, u, 2);
  } else if (u <= 0xffffffffu) {
    put_be(out, 0xce, u, 4);
  } else {
    put_be(out, 0xcf, u, 8);
  }
}

// Non-negative values go through put_uint, so 5 has the same bytes as an Int or a UInt. Negative
// ones keep the low bytes of their two's complement: -1 is the single byte ff, -33 is d0 df and
// -200 is d1 ff 38.
void put_int(std::string& out, std::int64_t i) {
  if (i >= 0) {
    put_uint(out, static_cast<std::uint64_t>(i));
  } else if (i >= -32) {
    out += static_cast<char>(static_cast<std::uint8_t>(i));
  } else if (i >= INT8_MIN) {
    put_be(out, 0xd0, static_cast<std::uint8_t>(i), 1);
  } else if (i >= INT16_MIN) {
    put_be(out, 0xd1, static_cast<std::uint16_t>(i), 2);
  } else if (i >= INT32_MIN) {
    put_be(out, 0xd2, static_cast<std::uint32_t>(i), 4);
  } else {
    put_be(out, 0xd3, static_cast<std::uint64_t>(i), 8);
  }
}

void put_float(std::string& out, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  put_be(out, 0xcb, bits, 8);
}

void put_str(std::string& out, std::string_view s) {
  const std::size_t n = s.size();
  if (n <= 31) {
    out += static_cast<char>(0xa0 | n);
  } else if (n <= 0xff) {
    put_be(out, 0xd9, n, 1);
  } else if (n <= 0xffff) {
    put_be(out, 0xda, n, 2);
  } else {
    put_be(out, 0xdb, n, 4);
  }
  out.append(s);
}

void put_bin(std::string& out, const Bytes& b) {
  const std::size_t n = b.size();
  if (n <= 0xff) {
    // MessagePack has no one-byte header for bin, so even an empty one takes two bytes, c4 00.
    put_be(out, 0xc4, n, 1);
  } else if (n <= 0xffff) {
    put_be(out, 0xc5, n, 2);
  } else {
    put_be(out, 0xc6, n, 4);
  }
  out.append(reinterpret_cast<const char*>(b.data()), n);
}

void put_container_header(std::string& out, std::size_t n, std::uint8_t fix, std::uint8_t tag16) {
  if (n <= 15) {
    out += static_cast<char>(fix | n);
  } else if (n <= 0xffff) {
    put_be(out, tag16, n, 2);
  } else {
    // The 32-bit tag directly follows the 16-bit one for both arrays (dc, dd) and maps (de, df),
    // so adding 1 is enough.
    put_be(out, static_cast<std::uint8_t>(tag16 + 1), n, 4);
  }
}

void put_map(std::string& out, const Map& m);

void put_value(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Nil:
      out += static_cast<char>(0xc0);
      break;
    case Value::Kind::Bool:
      out += static_cast<char>(v.raw_bool() ? 0xc3 : 0xc2);
      break;
    case Value::Kind::Int:
      put_int(out, v.raw_int());
      break;
    case Value::Kind::UInt:
      put_uint(out, v.raw_uint());
      break;
    case Value::Kind::Float:
      put_float(out, v.raw_float());
      break;
    case Value::Kind::Str:
      put_str(out, *v.as_str());
      break;
    case Value::Kind::Bin:
      put_bin(out, *v.as_bin());
      break;
    case Value::Kind::Array: {
      const Array& a = *v.as_array();
      put_container_header(out, a.size(), 0x90, 0xdc);
      for (const auto& e : a) put_value(out, e);
      break;
    }
    case Value::Kind::Map:
      put_map(out, *v.as_map());
      break;
  }
}

void put_map(std::string& out, const Map& m) {
  put_container_header(out, m.size(), 0x80, 0xde);
  for (const auto& [key, value] : m) {
    put_str(out, key);
    put_value(out, value);
  }
}

}  // namespace

namespace Protocol {

void pack_into(std::string& out, const Value& value) {
  put_value(out, value);
}

std::string pack(const Value& value) {
  std::string out;
  put_value(out, value);
  return out;
}

std::string pack(const Map& map) {
  std::string out;
  put_map(out, map);
  return out;
}

}  // namespace Protocol

}  // namespace morevanth
