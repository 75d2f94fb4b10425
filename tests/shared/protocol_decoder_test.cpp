/*
 * Feeds hand-written and packed msgpack bytes to the decoder and checks which objects come out,
 * where decoding stops and which error is kept. The stream tests mostly go through decode_chunks,
 * which passes pieces to one StreamDecoder and drains it after each piece, so a partial object has
 * to survive inside the decoder between reads. Tests that need the buffered byte count, or that
 * feed again after an error, hold a decoder themselves. The last two tests cover unpack_stream,
 * which returns the complete objects and drops an unfinished tail, and decode_datagram, which
 * accepts exactly one map or nothing.
 */
#include <gtest/gtest.h>

#include <msgpack.hpp>
#include <string>
#include <vector>

#include "shared/protocol.h"

namespace morevanth {
namespace {

// Takes ints because byte values above 0x7f would be narrowing errors in a list of char. Bytes are
// appended one at a time, so zeros inside a header survive, where a C string would end at the
// first one.
std::string bytes_of(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// Feeds `chunks` one after another and collects the objects; stops at an error.
struct Outcome {
  std::vector<Value> objects;
  // Stays NeedMore when there are no chunks at all, the same status a fully consumed stream ends
  // with.
  DecodeStatus last = DecodeStatus::NeedMore;
  DecodeError error = DecodeError::None;
};

// Calls next until it stops returning Ok before feeding the following chunk. One chunk may
// therefore yield several objects or none, and NeedMore just moves on to the next chunk.
Outcome decode_chunks(const std::vector<std::string>& chunks, DecoderLimits limits = {}) {
  StreamDecoder decoder(limits);
  Outcome out;
  for (const auto& chunk : chunks) {
    decoder.feed(chunk);
    // Reused for all objects of a chunk even though it is moved from after each one, so next has
    // to give it a complete new value.
    Value v;
    while ((out.last = decoder.next(v)) == DecodeStatus::Ok) out.objects.push_back(std::move(v));
    // The inner loop ends on both NeedMore and Error; leaving here on Error keeps last from being
    // overwritten by a later chunk.
    if (out.last == DecodeStatus::Error) break;
  }
  out.error = decoder.error();
  return out;
}

// Sample traffic that mixes the encodings a split can cut through: nested and empty arrays, a map
// inside a map, 8-byte floats, and 70000, which is above 65535 and so needs a four-byte integer.
// The text with brackets must stay a plain string.
std::vector<Map> three_messages() {
  Map chunk{{"tiles", Array{Array{0, 1, 2}, Array{1, 1, 1}}}, {"floor_tiles", Array{}}};
  return {
      Map{{"type", "chat"}, {"message", "hello [0, 1]"}, {"timestamp", 1.7e9}},
      Map{{"type", "chunk_data"}, {"layer_id", 0}, {"chunks", Map{{"-3,7", chunk}}}},
      Map{{"type", "move"}, {"player_id", 12}, {"vx", -141.4213}, {"vy", 0.0}, {"move_seq", 70000}},
  };
}

TEST(StreamDecoder, ThreeMessagesSplitAtEveryBoundary) {
  const auto messages = three_messages();
  std::string stream;
  for (const auto& m : messages) stream += Protocol::pack(m);
  // The ASSERTs return from this lambda alone, so the loops below go on after a bad split, and
  // where names the split that failed, such as "3/10".
  auto expect_all = [&](const Outcome& o, const std::string& where) {
    ASSERT_EQ(o.last, DecodeStatus::NeedMore) << where;
    ASSERT_EQ(o.objects.size(), 3u) << where;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(o.objects[i], Value(messages[i])) << where;
  };
  // Every split into three pieces (which covers every split into two and the
  // empty reads at the ends).
  for (std::size_t i = 0; i <= stream.size(); ++i) {
    // Starting j at i lets the middle piece be empty. With i = 2 and j = 5 the pieces are bytes
    // 0-1, bytes 2-4 and the rest; with i = j = 0 the first two are empty and the third is the
    // whole stream.
    for (std::size_t j = i; j <= stream.size(); ++j) {
      expect_all(decode_chunks({stream.substr(0, i), stream.substr(i, j - i), stream.substr(j)}),
                 std::to_string(i) + "/" + std::to_string(j));
    }
  }
  // With one byte per read, every multi-byte header and number is cut at each of its inner
  // positions within a single run.
  std::vector<std::string> single_bytes;
  for (char c : stream) single_bytes.emplace_back(1, c);
  expect_all(decode_chunks(single_bytes), "byte by byte");
}

// The three objects are the bytes 05, 91 01 and a1 78 with nothing between them, so the decoder
// must find each end from the encoding itself.
TEST(StreamDecoder, TopLevelScalarsAndArraysAreObjectsToo) {
  const std::string stream =
      Protocol::pack(Value(5)) + Protocol::pack(Value(Array{1})) + Protocol::pack(Value("x"));
  const auto o = decode_chunks({stream});
  ASSERT_EQ(o.objects.size(), 3u);
  EXPECT_EQ(o.objects[0], Value(5));
  EXPECT_EQ(o.objects[1], Value(Array{1}));
  EXPECT_EQ(o.objects[2], Value("x"));
}

struct ErrorCase {
  std::string name;
  // Appended to a valid map before decoding, so it begins at an object boundary.
  std::string bytes;
  DecodeError error;
};

TEST(StreamDecoder, RejectsBadInputAsSoonAsItIsSeen) {
  // Several entries stop right after the offending byte, so a decoder that waited for the rest
  // would report NeedMore and fail the test. In "second key not str" the pair a = 1 is fine, then
  // cb announces a float key whose eight bytes never come. The limit cases are one over: 00 20 00
  // 01 is 2097153, 00 0f 42 41 is 1000001.
  const std::vector<ErrorCase> cases = {
      {"reserved byte", bytes_of({0xc1}), DecodeError::Malformed},
      {"reserved byte inside map", bytes_of({0x81, 0xa1, 'a', 0xc1}), DecodeError::Malformed},
      {"integer key", bytes_of({0x81, 0x01, 0x02}), DecodeError::KeyNotString},
      {"nil key", bytes_of({0x81, 0xc0, 0x02}), DecodeError::KeyNotString},
      {"array key", bytes_of({0x81, 0x90, 0x02}), DecodeError::KeyNotString},
      {"second key not str", bytes_of({0x82, 0xa1, 'a', 0x01, 0xcb}), DecodeError::KeyNotString},
      {"str over 2 MiB, header only", bytes_of({0xdb, 0x00, 0x20, 0x00, 0x01}), DecodeError::StrLimit},
      {"bin over 8 MiB, header only", bytes_of({0xc6, 0x00, 0x80, 0x00, 0x01}), DecodeError::BinLimit},
      {"array of 1000001", bytes_of({0xdd, 0x00, 0x0f, 0x42, 0x41}), DecodeError::ArrayLimit},
      {"array of 4G", bytes_of({0xdd, 0xff, 0xff, 0xff, 0xff}), DecodeError::ArrayLimit},
      {"map of 200001", bytes_of({0xdf, 0x00, 0x03, 0x0d, 0x41}), DecodeError::MapLimit},
      {"map of 4G", bytes_of({0xdf, 0xff, 0xff, 0xff, 0xff}), DecodeError::MapLimit},
      {"fixext", bytes_of({0xd4, 0x01, 0x00}), DecodeError::UnsupportedType},
      {"ext8", bytes_of({0xc7, 0x01, 0x05, 0x00}), DecodeError::UnsupportedType},
      {"invalid utf-8", bytes_of({0xa1, 0xff}), DecodeError::InvalidUtf8},
      {"utf-16 surrogate", bytes_of({0xa3, 0xed, 0xa0, 0x80}), DecodeError::InvalidUtf8},
      {"overlong slash", bytes_of({0xa2, 0xc0, 0xaf}), DecodeError::InvalidUtf8},
      {"cut sequence", bytes_of({0xa2, 0xe2, 0x82}), DecodeError::InvalidUtf8},
      {"bin key not utf-8", bytes_of({0x81, 0xc4, 0x01, 0xff, 0x01}), DecodeError::InvalidUtf8},
  };
  for (const auto& c : cases) {
    // Valid objects before the bad one are still delivered.
    const auto o = decode_chunks({Protocol::pack(Value(Map{{"type", "ping"}})) + c.bytes});
    // Exactly one object: the ping in front comes out, and nothing partial from the bad bytes
    // does.
    EXPECT_EQ(o.objects.size(), 1u) << c.name;
    EXPECT_EQ(o.last, DecodeStatus::Error) << c.name;
    EXPECT_EQ(o.error, c.error) << c.name;
    EXPECT_FALSE(decode_error_text(o.error).empty());
  }
}

TEST(StreamDecoder, LimitsThemselvesAreAllowed) {
  // Headers at exactly the limits wait for their elements instead of failing,
  // and nothing is reserved for elements that have not arrived.
  const std::vector<std::string> headers = {
      bytes_of({0xdd, 0x00, 0x0f, 0x42, 0x40}),  // array of 1000000
      bytes_of({0xdf, 0x00, 0x03, 0x0d, 0x40}),  // map of 200000
      bytes_of({0xdb, 0x00, 0x20, 0x00, 0x00}),  // str of 2 MiB
      bytes_of({0xc6, 0x00, 0x80, 0x00, 0x00}),  // bin of 8 MiB
  };
  // A new decoder per header, because the previous one still waits for a body that never comes.
  for (const auto& h : headers) {
    StreamDecoder d;
    d.feed(h);
    Value v;
    EXPECT_EQ(d.next(v), DecodeStatus::NeedMore);
    EXPECT_EQ(d.error(), DecodeError::None);
    // The five header bytes stay counted as buffered while the object is incomplete.
    EXPECT_EQ(d.buffered_bytes(), h.size());
  }
  // A complete str of exactly 2 MiB decodes.
  const std::string big(2097152, 'z');
  // The packed form is a 5-byte header plus 2097152 bytes of text, so the str limit counts the
  // text without its header.
  const auto o = decode_chunks({Protocol::pack(Value(big))});
  ASSERT_EQ(o.objects.size(), 1u);
  EXPECT_EQ(*o.objects[0].as_str(), big);
}

// The cap of 8388608 bytes counts everything held for the unfinished object, header included. It
// is separate from the bin limit, which the declared length here just meets.
TEST(StreamDecoder, BufferedBytesWithoutACompleteObjectAreCapped) {
  StreamDecoder d;
  Value v;
  d.feed(bytes_of({0xc6, 0x00, 0x80, 0x00, 0x00}));  // bin of 8 MiB: cannot fit with its header
  const std::string block(4096, 'b');
  // Starts at 5 for the header already fed. The loop then adds 2047 blocks of 4096 and stops at
  // 8384517, because one more block would pass the cap.
  std::size_t fed = 5;
  while (fed + block.size() <= 8388608) {
    d.feed(block);
    fed += block.size();
    ASSERT_EQ(d.next(v), DecodeStatus::NeedMore) << fed;
  }
  // The remaining 4091 bytes, taken from the front of block, land exactly on the cap.
  d.feed(block.data(), 8388608 - fed);  // exactly 8 MiB buffered: still waiting
  EXPECT_EQ(d.next(v), DecodeStatus::NeedMore);
  EXPECT_EQ(d.buffered_bytes(), 8388608u);
  // Byte 8388609 crosses the cap, although the announced bin would need four more bytes after it.
  // The error shows up at the following call to next.
  d.feed("b", 1);
  EXPECT_EQ(d.next(v), DecodeStatus::Error);
  EXPECT_EQ(d.error(), DecodeError::BufferLimit);
  // The error is final.
  d.feed(Protocol::pack(Value(Map{{"type", "ping"}})));
  EXPECT_EQ(d.next(v), DecodeStatus::Error);
}

// A container with content uses one level, and 64 levels are accepted under the default limits.
// The last case puts an empty array inside 64 open ones: a 65th container that still decodes.
TEST(StreamDecoder, NestingDepthIsBounded) {
  // Repeats 0x91, an array of one element, and ends with the integer 1, so nested(2) is 91 91 01,
  // meaning [[1]].
  auto nested = [](std::size_t depth) {
    std::string s(depth, static_cast<char>(0x91));
    s += '\x01';
    return s;
  };
  const auto ok = decode_chunks({nested(64)});
  ASSERT_EQ(ok.objects.size(), 1u);
  EXPECT_EQ(decode_chunks({nested(65)}).error, DecodeError::DepthLimit);
  // Deep nesting fed in small reads must fail early, not overflow the stack.
  std::vector<std::string> reads;
  // 100001 bytes make 25 reads. The first read alone opens 4096 arrays, so decode_chunks should
  // stop there and never feed the others.
  const std::string deep = nested(100000);
  for (std::size_t i = 0; i < deep.size(); i += 4096) reads.push_back(deep.substr(i, 4096));
  EXPECT_EQ(decode_chunks(reads).error, DecodeError::DepthLimit);
  // Empty maps and arrays take no nesting level.
  EXPECT_EQ(decode_chunks({nested(64).substr(0, 64) + '\x90'}).objects.size(), 1u);
}

TEST(StreamDecoder, DecodesEveryWireForm) {
  // Forms our encoder never writes but other encoders may.
  const std::string stream =
      bytes_of({0xca, 0x3f, 0xc0, 0x00, 0x00,                                           // float32 1.5
                0xd0, 0x05,                                                             // int8 5
                0xcc, 0x05,                                                             // uint8 5
                0xd3, 0,    0,    0,    0,    0,    0,    0,    7,                      // int64 7
                0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xd9, 0x01, 'a',  // str8
                0xdc, 0x00, 0x01, 0xc3,                                                 // array16
                0xde, 0x00, 0x01, 0xc4, 0x01, 'k',  0x01,                               // map16 with bin key
                0x82, 0xa1, 'a',  0x01, 0xa1, 'a',  0x02});                             // duplicate key
  const auto o = decode_chunks({stream});
  ASSERT_EQ(o.last, DecodeStatus::NeedMore);
  // NeedMore and nine objects together show that each form took exactly its own bytes; a wrong
  // length would shift all that follows.
  ASSERT_EQ(o.objects.size(), 9u);
  EXPECT_EQ(o.objects[0], Value(1.5));
  EXPECT_EQ(o.objects[1], Value(5));
  EXPECT_EQ(o.objects[2], Value(5));
  EXPECT_EQ(o.objects[3], Value(7));
  // The largest uint64 has no signed 64-bit equivalent, so it must not come back as -1.
  EXPECT_EQ(o.objects[4], Value(18446744073709551615ull));
  EXPECT_EQ(o.objects[5], Value("a"));
  EXPECT_EQ(o.objects[6], Value(Array{true}));
  // A key sent as bin is accepted and can be compared as an ordinary string key.
  EXPECT_EQ(o.objects[7], Value(Map{{"k", 1}}));
  // With a duplicate key the lookup finds the later value, 2, while the map still holds both
  // entries, so size is not the number of distinct keys.
  EXPECT_EQ(o.objects[8].as_map()->get_int("a"), 2);
  EXPECT_EQ(o.objects[8].as_map()->size(), 2u);
}

// msgpack-cxx as an independent reference: what it writes we read, and what we
// write it reads back to the same values.
TEST(StreamDecoder, AgreesWithReferenceImplementation) {
  msgpack::sbuffer buffer;
  msgpack::packer<msgpack::sbuffer> pk(&buffer);
  // Announces five pairs, so exactly ten pack calls must follow, alternating key and value.
  pk.pack_map(5);
  pk.pack(std::string("type"));
  pk.pack(std::string("players_update"));
  pk.pack(std::string("players_seq"));
  // Too large for a signed 32-bit integer but within an unsigned one. The value decoded from it
  // must equal the signed literal 4000000000LL below.
  pk.pack(std::uint64_t{4000000000});
  pk.pack(std::string("neg"));
  pk.pack(std::int64_t{-70000});
  pk.pack(std::string("x"));
  pk.pack(12.25);
  pk.pack(std::string("list"));
  pk.pack(std::vector<int>{1, -1, 300});
  const auto ours = Protocol::unpack_stream(std::string_view(buffer.data(), buffer.size()));
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0], Value(Map{{"type", "players_update"},
                               {"players_seq", 4000000000LL},
                               {"neg", -70000},
                               {"x", 12.25},
                               {"list", Array{1, -1, 300}}}));

  const std::string packed = Protocol::pack(ours[0]);
  // Holds because the decoded map keeps its key order and both encoders pick the shortest integer
  // forms.
  EXPECT_EQ(packed, std::string(buffer.data(), buffer.size()));  // byte-identical encodings
  // The handle owns the memory that the msgpack::object values in back refer to, so it must
  // outlive them.
  msgpack::object_handle handle = msgpack::unpack(packed.data(), packed.size());
  const auto back = handle.get().as<std::map<std::string, msgpack::object>>();
  EXPECT_EQ(back.at("type").as<std::string>(), "players_update");
  EXPECT_EQ(back.at("neg").as<std::int64_t>(), -70000);
  EXPECT_EQ(back.at("x").type, msgpack::type::FLOAT64);
}

TEST(UnpackStream, ReportsErrorsAndIgnoresAnIncompleteTail) {
  const std::string one = Protocol::pack(Value(Map{{"type", "pong"}}));
  // Starts with a wrong value, so finding None afterwards proves that a successful call writes the
  // error too.
  DecodeError error = DecodeError::Malformed;
  EXPECT_EQ(Protocol::unpack_stream(one + one.substr(0, 3), &error).size(), 1u);
  EXPECT_EQ(error, DecodeError::None);
  // The valid map after the bad byte is not delivered: decoding ends at the error and does not
  // search for a new start.
  EXPECT_EQ(Protocol::unpack_stream(one + "\xc1" + one, &error).size(), 1u);
  EXPECT_EQ(error, DecodeError::Malformed);
  EXPECT_TRUE(Protocol::unpack_stream("").empty());
}

// Any failure gives an empty optional without a reason, unlike the stream functions. A datagram is
// complete by itself, so an unfinished map is rejected rather than awaited.
TEST(DecodeDatagram, OneMapOfAtMost4096BytesOrNothing) {
  const Map move{{"type", "move"}, {"player_id", 3}, {"vx", 200.0}, {"vy", 0.0}, {"move_seq", 9}};
  const std::string good = Protocol::pack(move);
  auto decode = [](const std::string& s) { return Protocol::decode_datagram(s.data(), s.size()); };
  ASSERT_TRUE(decode(good).has_value());
  EXPECT_EQ(*decode(good), move);
  // A map whose encoding is exactly 4096 bytes is usable; one byte more is not.
  auto sized_map = [](std::size_t total) {
    // fixmap(1) + fixstr "p" + str16 header = 1 + 2 + 3 bytes around the text.
    return Protocol::pack(Map{{"p", std::string(total - 6, 'q')}});
  };
  ASSERT_EQ(sized_map(4096).size(), 4096u);
  EXPECT_TRUE(decode(sized_map(4096)).has_value());
  EXPECT_FALSE(decode(sized_map(4097)).has_value());
  // The trailing zero byte is a valid msgpack integer by itself, so that entry is refused for
  // holding a second object, not for bad encoding.
  const std::vector<std::string> rejected = {
      "",
      good.substr(0, good.size() - 1),           // truncated
      good + '\x00',                             // trailing byte
      good + good,                               // two maps
      Protocol::pack(Value(Array{1, 2})),        // not a map
      Protocol::pack(Value("move")),             // not a map
      bytes_of({0x81, 0x01, 0x02}),              // integer key
      bytes_of({0x81, 0xa1, 'a', 0xc1}),         // malformed
      bytes_of({0xdf, 0xff, 0xff, 0xff, 0xff}),  // absurd header
  };
  for (const auto& r : rejected) EXPECT_FALSE(decode(r).has_value()) << r.size();
  EXPECT_FALSE(Protocol::decode_datagram(nullptr, 0).has_value());
}

}  // namespace
}  // namespace morevanth
