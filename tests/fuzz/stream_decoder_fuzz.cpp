// Fuzz target for the TCP stream decoder and the datagram decoder.
//
// The input is split into reads whose sizes come from its own first bytes, so the
// fuzzer explores how objects straddle reads. Invariants (abort on violation):
//  - decoding in pieces yields exactly the objects and error of decoding at once;
//  - every decoded object re-encodes and decodes back to an equal value;
//  - a decoder with tiny limits (so every limit is reachable with short inputs)
//    never yields more than the default one before its error;
//  - the datagram decoder accepts exactly the inputs that are one lone map.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shared/protocol.h"

namespace {

using namespace morevanth;

void check(bool condition) {
  if (!condition) std::abort();
}

// Values are compared by their encoding: a NaN float is not equal to itself, but
// encodes to the same bytes.
bool same(const Value& a, const Value& b) {
  return Protocol::pack(a) == Protocol::pack(b);
}

bool same_prefix(const std::vector<Value>& a, const std::vector<Value>& b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!same(a[i], b[i])) return false;
  }
  return true;
}

struct Result {
  std::vector<Value> objects;
  DecodeError error = DecodeError::None;
  std::size_t left_over = 0;  // bytes of an incomplete trailing object
};

Result decode_in_reads(std::string_view data, std::string_view read_sizes, DecoderLimits limits) {
  StreamDecoder decoder(limits);
  Result r;
  std::size_t pos = 0;
  std::size_t k = 0;
  while (pos < data.size()) {
    std::size_t n = read_sizes.empty() ? data.size()
                                       : static_cast<unsigned char>(read_sizes[k++ % read_sizes.size()]) + 1;
    n = std::min(n, data.size() - pos);
    decoder.feed(data.data() + pos, n);
    pos += n;
    Value v;
    DecodeStatus s;
    while ((s = decoder.next(v)) == DecodeStatus::Ok) r.objects.push_back(std::move(v));
    if (s == DecodeStatus::Error) break;
  }
  r.error = decoder.error();
  r.left_over = decoder.buffered_bytes();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  // First byte: how many of the following bytes describe read sizes.
  const std::size_t header = size == 0 ? 0 : std::min<std::size_t>(1 + (bytes[0] & 7u), size);
  const std::string_view read_sizes = input.substr(header == 0 ? 0 : 1, header == 0 ? 0 : header - 1);
  const std::string_view data = input.substr(header);

  const Result whole = decode_in_reads(data, {}, DecoderLimits{});
  const Result pieces = decode_in_reads(data, read_sizes, DecoderLimits{});
  check(whole.error == pieces.error);
  check(whole.objects.size() == pieces.objects.size());
  check(same_prefix(whole.objects, pieces.objects, whole.objects.size()));

  for (const Value& v : whole.objects) {
    const std::string packed = Protocol::pack(v);
    DecodeError e = DecodeError::Malformed;
    const auto again = Protocol::unpack_stream(packed, &e);
    check(e == DecodeError::None);
    check(again.size() == 1 && Protocol::pack(again[0]) == packed);
  }

  DecoderLimits tiny;
  tiny.max_buffer_size = 64;
  tiny.max_bin_len = 16;
  tiny.max_str_len = 16;
  tiny.max_array_len = 8;
  tiny.max_map_len = 8;
  tiny.max_depth = 4;
  const Result small = decode_in_reads(data, read_sizes, tiny);
  check(small.objects.size() <= whole.objects.size());
  check(same_prefix(small.objects, whole.objects, small.objects.size()));

  const auto datagram = Protocol::decode_datagram(data.data(), data.size());
  const bool lone_map = data.size() <= UDP_MAX_DATAGRAM && whole.error == DecodeError::None &&
                        whole.left_over == 0 && whole.objects.size() == 1 && whole.objects[0].is_map();
  check(datagram.has_value() == lone_map);
  if (datagram.has_value()) check(same(Value(*datagram), whole.objects[0]));
  return 0;
}
