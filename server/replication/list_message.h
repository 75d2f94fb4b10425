// Replication messages assembled from entries encoded once per pass. A snapshot
// that many receivers get (a player in a crowd, a resource node near several
// players) is encoded once, and each receiver's message is the concatenation of
// the encodings of its entries: the same bytes Protocol::pack gives for the map
// {"type": type, list_key: [entries...], <trailing entries>}.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shared/value.h"

namespace morevanth {

// Size of the MessagePack header of an array of n elements.
std::size_t array_header_size(std::size_t n);
void append_array_header(std::string& out, std::size_t n);
void append_map_header(std::string& out, std::size_t n);

class ListMessage {
 public:
  // `trailing` holds the entries that follow the list (at most 13).
  ListMessage(std::string_view type, std::string_view list_key, const Map& trailing);

  // Encoded size of a message whose list holds `count` entries of `bytes` bytes in all.
  std::size_t size(std::size_t count, std::size_t bytes) const {
    return head_.size() + array_header_size(count) + bytes + tail_.size();
  }
  std::string assemble(const std::vector<const std::string*>& entries) const;

 private:
  std::string head_;  // map header, type entry, list key
  std::string tail_;  // trailing entries
};

}  // namespace morevanth
