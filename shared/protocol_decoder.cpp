// Decoding runs in two passes over the bytes of one object. The check pass walks
// the headers, enforces every limit and validates text; it is resumable, so when
// a read ends inside an object it picks up where it stopped once more bytes
// arrive. Only when the object is complete does the build pass turn the (now
// known good) bytes into a Value, which is why the builder needs no bounds checks
// and can reserve containers without trusting a header: every element it
// reserves for is already in the buffer.
#include <cstring>

#include "shared/protocol.h"

namespace morevanth {

using detail::DecodeFrame;

// The views point at string literals, so they stay valid after the decoder is gone. The final
// return is reached only for a value outside the enumerators.
std::string_view decode_error_text(DecodeError e) {
  switch (e) {
    case DecodeError::None:
      return "no error";
    case DecodeError::Malformed:
      return "malformed MessagePack data";
    case DecodeError::BufferLimit:
      return "too many buffered bytes without a complete object";
    case DecodeError::StrLimit:
      return "str value exceeds the length limit";
    case DecodeError::BinLimit:
      return "bin value exceeds the length limit";
    case DecodeError::ArrayLimit:
      return "array exceeds the element limit";
    case DecodeError::MapLimit:
      return "map exceeds the entry limit";
    case DecodeError::DepthLimit:
      return "containers nested too deeply";
    case DecodeError::KeyNotString:
      return "map key is neither str nor bin";
    case DecodeError::InvalidUtf8:
      return "str value is not valid UTF-8";
    case DecodeError::UnsupportedType:
      return "unsupported MessagePack extension type";
  }
  return "unknown error";
}

namespace {

std::uint64_t read_be(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// The lead byte fixes the sequence length and narrows the range of the second byte; later bytes
// just have to lie in 80..bf. For example, e0 80 80 fails because 80 is below a0, and ed a0 80, a
// surrogate, fails because a0 is above 9f.
bool valid_utf8(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      if (c == 0xe0) lo = 0xa0;  // no overlong forms
      if (c == 0xed) hi = 0x9f;  // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;  // nothing above U+10FFFF
    } else {
      return false;
    }
    // i is below n here, so the subtraction cannot wrap. The test must come before p[i + 1] is
    // read, or a sequence cut off at the end would be read past the text.
    if (n - i < len) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xbf) return false;
    }
    i += len;
  }
  return true;
}

enum class Shape { Scalar, Str, Bin, Array, Map };

struct Header {
  Shape shape = Shape::Scalar;
  std::size_t header_len = 1;
  std::uint64_t length = 0;  // payload bytes (scalars, str, bin) or element count
};

// Reads the header at data[0..avail). Returns false with `need_more` set when the
// header itself is cut off, or with `error` set for a byte that starts nothing
// decodable.
bool read_header(const std::uint8_t* data, std::size_t avail, Header& h, bool& need_more,
                 DecodeError& error) {
  need_more = false;
  const std::uint8_t b = data[0];
  // Handles headers that carry a big-endian length after the tag. If the length bytes have not all
  // arrived it sets need_more and leaves `error` alone, which is how the caller tells a short read
  // from bad data.
  auto sized = [&](Shape shape, int len_bytes) {
    h.shape = shape;
    h.header_len = 1 + static_cast<std::size_t>(len_bytes);
    if (avail < h.header_len) {
      need_more = true;
      return false;
    }
    h.length = read_be(data + 1, len_bytes);
    return true;
  };
  // Reports how many payload bytes follow a scalar's tag without checking that they are present;
  // scan_object does that.
  auto fixed = [&](std::size_t payload) {
    h.shape = Shape::Scalar;
    h.header_len = 1;
    h.length = payload;
    return true;
  };
  if (b <= 0x7f || b >= 0xe0) return fixed(0);
  if (b <= 0x8f) {
    h.shape = Shape::Map;
    h.length = b & 0x0fu;
    return true;
  }
  if (b <= 0x9f) {
    h.shape = Shape::Array;
    h.length = b & 0x0fu;
    return true;
  }
  if (b <= 0xbf) {
    h.shape = Shape::Str;
    h.length = b & 0x1fu;
    return true;
  }
  switch (b) {
    case 0xc0:
    case 0xc2:
    case 0xc3:
      return fixed(0);
    case 0xc4:
      return sized(Shape::Bin, 1);
    case 0xc5:
      return sized(Shape::Bin, 2);
    case 0xc6:
      return sized(Shape::Bin, 4);
    case 0xca:
      return fixed(4);
    case 0xcb:
      return fixed(8);
    case 0xcc:
    case 0xd0:
      return fixed(1);
    case 0xcd:
    case 0xd1:
      return fixed(2);
    case 0xce:
    case 0xd2:
      return fixed(4);
    case 0xcf:
    case 0xd3:
      return fixed(8);
    case 0xd9:
      return sized(Shape::Str, 1);
    case 0xda:
      return sized(Shape::Str, 2);
    case 0xdb:
      return sized(Shape::Str, 4);
    case 0xdc:
      return sized(Shape::Array, 2);
    case 0xdd:
      return sized(Shape::Array, 4);
    case 0xde:
      return sized(Shape::Map, 2);
    case 0xdf:
      return sized(Shape::Map, 4);
    case 0xc1:
      error = DecodeError::Malformed;
      return false;
    default:  // 0xc7..0xc9 ext, 0xd4..0xd8 fixext
      error = DecodeError::UnsupportedType;
      return false;
  }
}

enum class ScanResult { Complete, NeedMore, Error };

// Checks one object starting where `pos` and `frames` left off. On Complete,
// `pos` is just past the object and `frames` is empty; on NeedMore both record
// how far the check got.
ScanResult scan_object(const std::uint8_t* data, std::size_t size, std::size_t& pos,
                       std::vector<DecodeFrame>& frames, const DecoderLimits& limits, DecodeError& error) {
  for (;;) {
    // This also guarantees read_header at least one byte, since it reads data[0] unconditionally.
    if (pos >= size) return ScanResult::NeedMore;
    Header h;
    bool need_more = false;
    if (!read_header(data + pos, size - pos, h, need_more, error)) {
      return need_more ? ScanResult::NeedMore : ScanResult::Error;
    }
    // `remaining` starts at twice the entry count and drops by one per finished element, so an
    // even value means a key is due. A map of 2 entries goes 4 (key), 3 (value), 2 (key), 1
    // (value).
    const bool is_key = !frames.empty() && frames.back().is_map && frames.back().remaining % 2 == 0;
    if (is_key && h.shape != Shape::Str && h.shape != Shape::Bin) {
      error = DecodeError::KeyNotString;
      return ScanResult::Error;
    }
    if (h.shape == Shape::Array || h.shape == Shape::Map) {
      const bool is_map = h.shape == Shape::Map;
      // The declared length is tested as soon as the header is readable, so an oversized container
      // is refused without waiting for its elements.
      if (h.length > (is_map ? limits.max_map_len : limits.max_array_len)) {
        error = is_map ? DecodeError::MapLimit : DecodeError::ArrayLimit;
        return ScanResult::Error;
      }
      if (h.length > 0) {
        // Only non-empty containers open a frame. With max_depth 64, the 65th nested non-empty
        // container is refused, while an empty one at that level passes.
        if (frames.size() >= limits.max_depth) {
          error = DecodeError::DepthLimit;
          return ScanResult::Error;
        }
        // Limits far below 2^31 keep 2 * entries inside 32 bits.
        const auto count = static_cast<std::uint32_t>(is_map ? h.length * 2 : h.length);
        // The header is consumed and its frame pushed together, so if the bytes run out next, a
        // later call resumes at the first element instead of reading this header again.
        pos += h.header_len;
        frames.push_back({count, is_map});
        continue;
      }
      // An empty container has nothing to wait for, so it counts as a finished element of its
      // parent straight away.
      pos += h.header_len;
    } else {
      if (h.shape == Shape::Str && h.length > limits.max_str_len) {
        error = DecodeError::StrLimit;
        return ScanResult::Error;
      }
      if (h.shape == Shape::Bin && h.length > limits.max_bin_len) {
        error = DecodeError::BinLimit;
        return ScanResult::Error;
      }
      // The first comparison keeps the second subtraction from wrapping. pos has not moved yet, so
      // after NeedMore the next call rereads this element's header and tests again; a str of 10
      // bytes with 4 received is not validated until all 10 are there.
      if (size - pos < h.header_len || size - pos - h.header_len < h.length) return ScanResult::NeedMore;
      // A bin key is checked as text too, because take_key turns it into a string just like a str
      // key. Bin values may hold arbitrary bytes.
      if ((h.shape == Shape::Str || (is_key && h.shape == Shape::Bin)) &&
          !valid_utf8(data + pos + h.header_len, static_cast<std::size_t>(h.length))) {
        error = DecodeError::InvalidUtf8;
        return ScanResult::Error;
      }
      pos += h.header_len + static_cast<std::size_t>(h.length);
    }
    // One element finished: close every container it completes.
    while (!frames.empty()) {
      // A container is itself one element of its parent, so closing one may close the next. For 91
      // 91 01, an array inside an array, the 1 takes the inner count to 0, then the outer one, and
      // the object is complete.
      if (--frames.back().remaining > 0) break;
      frames.pop_back();
    }
    if (frames.empty()) return ScanResult::Complete;
  }
}

// Builds the value of an object that scan_object has accepted.
class Builder {
 public:
  explicit Builder(const std::uint8_t* p) : p_(p) {}

  // Consumes exactly one object and recurses for nested containers. The recursion is bounded
  // because the check pass has already applied max_depth.
  void build(Value& out) {
    const std::uint8_t b = *p_++;
    if (b <= 0x7f) {
      out = Value(static_cast<std::int64_t>(b));
    } else if (b >= 0xe0) {
      out = Value(static_cast<std::int64_t>(static_cast<std::int8_t>(b)));
    } else if (b <= 0x8f) {
      build_map(b & 0x0fu, out);
    } else if (b <= 0x9f) {
      build_array(b & 0x0fu, out);
    } else if (b <= 0xbf) {
      out = Value(take_string(b & 0x1fu));
    } else {
      build_tagged(b, out);
    }
  }

  const std::uint8_t* position() const { return p_; }

 private:
  std::uint64_t take(int n) {
    const std::uint64_t v = read_be(p_, n);
    p_ += n;
    return v;
  }

  std::string take_string(std::size_t n) {
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }

  void build_tagged(std::uint8_t b, Value& out) {
    switch (b) {
      case 0xc0:
        out = Value();
        return;
      case 0xc2:
        out = Value(false);
        return;
      case 0xc3:
        out = Value(true);
        return;
      case 0xc4:
      case 0xc5:
      case 0xc6: {
        const auto n = static_cast<std::size_t>(take(b == 0xc4 ? 1 : b == 0xc5 ? 2 : 4));
        // Copies the bytes, so the Value does not depend on the input buffer afterwards.
        out = Value(Bytes(p_, p_ + n));
        p_ += n;
        return;
      }
      case 0xca: {
        const auto bits = static_cast<std::uint32_t>(take(4));
        float f;
        std::memcpy(&f, &bits, sizeof f);
        out = Value(static_cast<double>(f));
        return;
      }
      case 0xcb: {
        const std::uint64_t bits = take(8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        out = Value(d);
        return;
      }
      case 0xcc:
        out = Value(static_cast<std::int64_t>(take(1)));
        return;
      case 0xcd:
        out = Value(static_cast<std::int64_t>(take(2)));
        return;
      case 0xce:
        out = Value(static_cast<std::int64_t>(take(4)));
        return;
      case 0xcf:
        // Passed on as unsigned because values above INT64_MAX have no int64 form. The narrower
        // unsigned tags all fit in int64.
        out = Value(static_cast<unsigned long long>(take(8)));
        return;
      case 0xd0:
        out = Value(static_cast<std::int64_t>(static_cast<std::int8_t>(take(1))));
        return;
      case 0xd1:
        // The inner cast restores the sign that take() loses. For d1 ff 38 it returns 65336, which
        // becomes -200 as int16 and stays -200 when widened.
        out = Value(static_cast<std::int64_t>(static_cast<std::int16_t>(take(2))));
        return;
      case 0xd2:
        out = Value(static_cast<std::int64_t>(static_cast<std::int32_t>(take(4))));
        return;
      case 0xd3:
        out = Value(static_cast<std::int64_t>(take(8)));
        return;
      case 0xd9:
        // The length argument is evaluated first, so p_ already stands at the text when
        // take_string copies it.
        out = Value(take_string(static_cast<std::size_t>(take(1))));
        return;
      case 0xda:
        out = Value(take_string(static_cast<std::size_t>(take(2))));
        return;
      case 0xdb:
        out = Value(take_string(static_cast<std::size_t>(take(4))));
        return;
      case 0xdc:
        build_array(static_cast<std::size_t>(take(2)), out);
        return;
      case 0xdd:
        build_array(static_cast<std::size_t>(take(4)), out);
        return;
      case 0xde:
        build_map(static_cast<std::size_t>(take(2)), out);
        return;
      default:  // 0xdf: the check pass let nothing else through
        build_map(static_cast<std::size_t>(take(4)), out);
        return;
    }
  }

  void build_array(std::size_t n, Value& out) {
    // Elements are created up front and filled in place. The count can be used directly because
    // the check pass has seen every element.
    Array a(n);
    for (auto& e : a) build(e);
    out = Value(std::move(a));
  }

  // Str and bin tags with the same length width share a branch, so a bin key and a str key with
  // equal bytes give the same string.
  std::string take_key() {
    const std::uint8_t b = *p_++;
    if (b >= 0xa0 && b <= 0xbf) return take_string(b & 0x1fu);
    switch (b) {
      case 0xd9:
      case 0xc4:
        return take_string(static_cast<std::size_t>(take(1)));
      case 0xda:
      case 0xc5:
        return take_string(static_cast<std::size_t>(take(2)));
      default:  // 0xdb, 0xc6
        return take_string(static_cast<std::size_t>(take(4)));
    }
  }

  void build_map(std::size_t n, Value& out) {
    Map m;
    m.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::string key = take_key();
      Value v;
      build(v);
      m.append(std::move(key), std::move(v));
    }
    out = Value(std::move(m));
  }

  const std::uint8_t* p_;
};

}  // namespace

StreamDecoder::StreamDecoder(DecoderLimits limits) : limits_(limits) {}

// The stored error makes the failure permanent, as next() and feed() both test it first. The
// buffer's content is dropped and both offsets return to 0, so buffered_bytes() reports nothing
// pending.
DecodeStatus StreamDecoder::fail(DecodeError e) {
  error_ = e;
  buffer_.clear();
  buffer_.shrink_to_fit();
  start_ = scan_ = 0;
  frames_.clear();
  return DecodeStatus::Error;
}

// Removes consumed bytes from the front only when that is cheap: when nothing is left over, or
// when at least 4096 bytes and half the buffer are consumed. An erase therefore never moves more
// bytes than it drops. With 10000 bytes and start_ at 6000, 4000 bytes move; with start_ at 3000
// nothing happens.
void StreamDecoder::compact() {
  if (start_ == 0) return;
  if (start_ == buffer_.size()) {
    buffer_.clear();
  } else if (start_ >= 4096 && start_ * 2 >= buffer_.size()) {
    buffer_.erase(0, start_);
  } else {
    return;
  }
  // scan_ counts from the start of the buffer, so it must shift with the data. It is never below
  // start_, because start_ only advances to it.
  scan_ -= start_;
  start_ = 0;
}

void StreamDecoder::feed(const char* data, std::size_t size) {
  if (error_ != DecodeError::None || size == 0) return;
  // Compacting before the append lets a fully consumed buffer be emptied first, so new bytes start
  // at offset 0.
  compact();
  buffer_.append(data, size);
}

DecodeStatus StreamDecoder::next(Value& out) {
  if (error_ != DecodeError::None) return DecodeStatus::Error;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer_.data());
  DecodeError error = DecodeError::None;
  switch (scan_object(bytes, buffer_.size(), scan_, frames_, limits_, error)) {
    case ScanResult::Error:
      return fail(error);
    case ScanResult::NeedMore:
      // Tested only when no complete object is available and measured from start_, so a large
      // burst of complete objects passes. Exactly max_buffer_size waiting bytes are still
      // accepted.
      if (buffer_.size() - start_ > limits_.max_buffer_size) return fail(DecodeError::BufferLimit);
      return DecodeStatus::NeedMore;
    case ScanResult::Complete:
      break;
  }
  // Building starts at start_, not scan_, which the check has already moved past the object.
  // start_ may advance only after the build.
  Builder builder(bytes + start_);
  builder.build(out);
  start_ = scan_;
  return DecodeStatus::Ok;
}

namespace Protocol {

StreamDecoder create_unpacker() {
  return StreamDecoder(DecoderLimits{});
}

std::vector<Value> unpack_stream(std::string_view bytes, DecodeError* error) {
  StreamDecoder decoder = create_unpacker();
  decoder.feed(bytes);
  std::vector<Value> objects;
  Value v;
  DecodeStatus status;
  while ((status = decoder.next(v)) == DecodeStatus::Ok) objects.push_back(std::move(v));
  // An incomplete tail within the buffer limit ends the loop with NeedMore and so leaves None
  // here.
  if (error != nullptr) *error = decoder.error();
  return objects;
}

std::optional<Map> decode_datagram(const char* data, std::size_t size) {
  if (data == nullptr || size == 0 || size > UDP_MAX_DATAGRAM) return std::nullopt;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  // Turns away datagrams that do not begin with a map tag before any scanning: 80..8f, de or df.
  if ((bytes[0] & 0xf0u) != 0x80u && bytes[0] != 0xde && bytes[0] != 0xdf) return std::nullopt;
  std::size_t pos = 0;
  std::vector<DecodeFrame> frames;
  DecodeError error = DecodeError::None;
  // A cut-off map counts as a failure here, since no more bytes will follow in a datagram. pos !=
  // size rejects bytes after the map.
  if (scan_object(bytes, size, pos, frames, DecoderLimits{}, error) != ScanResult::Complete || pos != size) {
    return std::nullopt;
  }
  Value v;
  Builder(bytes).build(v);
  Map* m = v.as_map();
  if (m == nullptr) return std::nullopt;
  return std::move(*m);
}

}  // namespace Protocol

}  // namespace morevanth
