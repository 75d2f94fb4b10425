// The wire codec: MessagePack encoding of Values, the stream decoder of a TCP
// connection and the single-map decoder of a UDP datagram.
//
// The decoder is written for hostile input: it never throws, bounds every
// allocation by the bytes actually received, bounds nesting depth, and does work
// linear in the bytes fed (an object split over many reads is scanned once, not
// re-parsed from its start on every read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/value.h"

namespace morevanth {

struct DecoderLimits {
  // Bytes of an incomplete object that may wait for the rest of it.
  std::size_t max_buffer_size = 8388608;
  std::size_t max_bin_len = 8388608;
  std::size_t max_str_len = 2097152;
  std::size_t max_array_len = 1000000;
  std::size_t max_map_len = 200000;
  // Containers nested deeper than this are refused, so decoding (and destroying)
  // a value never recurses without bound.
  std::size_t max_depth = 64;
};

// Largest datagram either program receives; a longer one is not usable.
inline constexpr std::size_t UDP_MAX_DATAGRAM = 4096;

enum class DecodeStatus { Ok, NeedMore, Error };

namespace detail {
// One open container while an object is being checked.
struct DecodeFrame {
  std::uint32_t remaining;  // elements still to come (a map counts keys and values)
  bool is_map;
};
}  // namespace detail

enum class DecodeError {
  None,
  Malformed,        // a byte that starts no MessagePack object (0xc1)
  BufferLimit,      // more than max_buffer_size bytes without a complete object
  StrLimit,         // a str longer than max_str_len
  BinLimit,         // a bin longer than max_bin_len
  ArrayLimit,       // an array with more than max_array_len elements
  MapLimit,         // a map with more than max_map_len entries
  DepthLimit,       // containers nested deeper than max_depth
  KeyNotString,     // a map key that is neither str nor bin
  InvalidUtf8,      // a str (or key) that is not valid UTF-8
  UnsupportedType,  // an extension type: no message carries one
};

std::string_view decode_error_text(DecodeError e);

// Incremental decoder for one byte stream. Feed it what each read returned, then
// call next() until it stops returning Ok. After an error the stream cannot be
// resynchronised: next() keeps returning Error and fed bytes are dropped.
class StreamDecoder {
 public:
  explicit StreamDecoder(DecoderLimits limits = {});

  void feed(const char* data, std::size_t size);
  void feed(std::string_view bytes) { feed(bytes.data(), bytes.size()); }

  // Ok: `out` holds the next complete object. NeedMore: the buffered bytes end
  // inside an object (or there are none). Error: see error().
  DecodeStatus next(Value& out);

  DecodeError error() const { return error_; }
  std::string_view error_text() const { return decode_error_text(error_); }
  // Bytes received but not yet returned as objects.
  std::size_t buffered_bytes() const { return buffer_.size() - start_; }

 private:
  DecodeStatus fail(DecodeError e);
  void compact();

  DecoderLimits limits_;
  std::string buffer_;
  std::size_t start_ = 0;  // first byte of the object being decoded
  std::size_t scan_ = 0;   // how far that object has been checked
  std::vector<detail::DecodeFrame> frames_;
  DecodeError error_ = DecodeError::None;
};

namespace Protocol {

// MessagePack bytes of a value: integers in their smallest form, every Float as a
// float64 (the value's kind decides, so 3.0 stays a float), str for text, bin for
// bytes.
std::string pack(const Value& value);
std::string pack(const Map& map);
// Appends the encoding to `out` (lets a sender reuse one buffer).
void pack_into(std::string& out, const Value& value);

// A fresh stream decoder with the limits of a TCP connection.
StreamDecoder create_unpacker();

// Every complete object of `bytes`, in order, decoded with a fresh stream decoder.
// Decoding stops at the first error; `error` (when given) receives it, or None.
// An incomplete trailing object is not returned.
std::vector<Value> unpack_stream(std::string_view bytes, DecodeError* error = nullptr);

// The map carried by one datagram: exactly one MessagePack map of at most
// UDP_MAX_DATAGRAM bytes with nothing after it. Anything else gives nothing.
std::optional<Map> decode_datagram(const char* data, std::size_t size);

}  // namespace Protocol

}  // namespace morevanth
