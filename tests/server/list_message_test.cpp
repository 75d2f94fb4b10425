// Replication messages put together from pre-encoded entries are byte for byte
// what encoding the whole map gives.
#include "server/replication/list_message.h"

#include <gtest/gtest.h>

#include "shared/protocol.h"

namespace morevanth {
namespace {

TEST(ListMessage, AssembledBytesEqualTheEncodedMap) {
  // Counts on both sides of the fixarray / array16 / array32 boundaries.
  for (std::size_t n : {0u, 1u, 15u, 16u, 65535u, 65536u}) {
    Array entries;
    std::vector<std::string> encoded;
    for (std::size_t i = 0; i < n; ++i) {
      Map entry{{"id", static_cast<std::int64_t>(i)}, {"x", 0.5 * static_cast<double>(i)}};
      encoded.push_back(Protocol::pack(entry));
      entries.emplace_back(std::move(entry));
    }
    std::vector<const std::string*> parts;
    std::size_t bytes = 0;
    for (const std::string& e : encoded) {
      parts.push_back(&e);
      bytes += e.size();
    }
    const ListMessage message("state_update", "entities", Map{{"game_time", 361.5}, {"state_seq", 70000}});
    const std::string expected = Protocol::pack(Map{{"type", "state_update"},
                                                    {"entities", std::move(entries)},
                                                    {"game_time", 361.5},
                                                    {"state_seq", 70000}});
    const std::string assembled = message.assemble(parts);
    EXPECT_EQ(assembled, expected) << n;
    EXPECT_EQ(message.size(n, bytes), expected.size()) << n;
  }
}

}  // namespace
}  // namespace morevanth
