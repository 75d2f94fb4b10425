// Encoding and decoding a state_update of 200 entity snapshots, the largest
// message sent many times a second; bytes/s is the encoded size per second.
#include <benchmark/benchmark.h>

#include <string>

#include "shared/constants.h"
#include "shared/messages.h"
#include "shared/protocol.h"

namespace {

using namespace morevanth;

// Builds a synthetic state update and times packing it, decoding it from a stream in pieces, and
// decoding a small move message as a single datagram. Messages are built before the timed loops,
// and the decoding cases also pack theirs there, so only the named direction is measured.
// Throughput is the packed size times the number of iterations.
Map make_state_update(int entity_count) {
  Array entities;
  entities.reserve(static_cast<std::size_t>(entity_count));
  for (int i = 0; i < entity_count; ++i) {
    // Ids start at 1 while i starts at 0. With 200 entities the first eight, ids 1 to 8, are
    // players and the other 192 are resources.
    Map e{{field::ID, i + 1},
          {field::TYPE, i < 8 ? ENTITY_TYPES::PLAYER : ENTITY_TYPES::RESOURCE},
          {field::X, 1234.5 + i * 7.25},
          {field::Y, -987.25 + i * 3.5},
          {field::VX, 0.0},
          {field::VY, i % 3 == 0 ? 141.42 : 0.0},
          {field::LAYER_ID, 0}};
    // Players and resources carry different fields, so the message mixes strings, floats,
    // integers, booleans and nulls.
    if (i < 8) {
      e.set(std::string(field::USERNAME), "player" + std::to_string(i));
      e.set(std::string(field::HEALTH), 100.0);
      e.set(std::string(field::HUNGER), 87.5);
      e.set(std::string(field::FACING_DIRECTION), "south-east");
      e.set(std::string(field::IS_DEAD), false);
    } else {
      e.set(std::string(field::RESOURCE_TYPE), "tree");
      e.set(std::string(field::HEALTH), 60);
      e.set(std::string(field::MAX_HEALTH), 100);
      e.set(std::string(field::BEING_HARVESTED), false);
      e.set(std::string(field::HARVEST_PROGRESS), 0.0);
      e.set(std::string(field::HARVESTER_ID), nullptr);
      e.set(std::string(field::VARIANT_ID), 1 + i % 10);
    }
    // The entity is moved into the list, which avoids copying its map; e must not be read after
    // this.
    entities.emplace_back(std::move(e));
  }
  return Map{{field::TYPE, msg::STATE_UPDATE},
             {field::ENTITIES, std::move(entities)},
             {field::GAME_TIME, 725.25},
             {field::STATE_SEQ, 123456}};
}

void BM_PackStateUpdate200(benchmark::State& state) {
  const Map message = make_state_update(200);
  // Keeps the size of the last packing, which stands for every iteration because the message never
  // changes.
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string packed = Protocol::pack(message);
    bytes = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["message_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PackStateUpdate200);

// Decoding as a connection does: 4096-byte reads into one stream decoder.
void BM_DecodeStateUpdate200(benchmark::State& state) {
  const std::string packed = Protocol::pack(make_state_update(200));
  for (auto _ : state) {
    // A new decoder for each iteration means no buffered bytes carry over, and its construction is
    // part of the measured time.
    StreamDecoder decoder = Protocol::create_unpacker();
    Value v;
    int objects = 0;
    for (std::size_t pos = 0; pos < packed.size(); pos += 4096) {
      // The last read is cut to what is left: a 10000-byte message would arrive as 4096, 4096 and
      // 1808 bytes. The decoder is drained after each read, and a message that is still incomplete
      // adds nothing to the count.
      decoder.feed(packed.data() + pos, std::min<std::size_t>(4096, packed.size() - pos));
      while (decoder.next(v) == DecodeStatus::Ok) ++objects;
    }
    // Exactly one object must come out of the whole stream; none or several marks the run as
    // failed.
    if (objects != 1) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(packed.size()));
}
BENCHMARK(BM_DecodeStateUpdate200);

void BM_DecodeMoveDatagram(benchmark::State& state) {
  // The sequence number 70000 is above 65535, so it does not fit in 16 bits.
  const std::string packed = Protocol::pack(Map{{field::TYPE, msg::MOVE},
                                                {field::PLAYER_ID, 12},
                                                {field::VX, 141.42},
                                                {field::VY, -141.42},
                                                {field::MOVE_SEQ, 70000}});
  for (auto _ : state) {
    auto m = Protocol::decode_datagram(packed.data(), packed.size());
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(packed.size()));
}
BENCHMARK(BM_DecodeMoveDatagram);

}  // namespace

BENCHMARK_MAIN();
