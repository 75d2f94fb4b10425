/*
 * Builds MessagePack messages by joining ready-made pieces. The constructor encodes what surrounds
 * the list once, into head_ and tail_; assemble() then adds an array header and the entries
 * between them for each receiver. The entries must already be encoded, as their bytes are copied
 * unchanged.
 */
#include "server/replication/list_message.h"

#include <stdexcept>

#include "shared/protocol.h"

namespace morevanth {

// Must use the same limits as append_container_header(), because size() counts on it: 15 elements
// take 1 byte, 16 take 3 and 65536 take 5.
std::size_t array_header_size(std::size_t n) {
  if (n < 16) return 1;
  if (n <= 0xffff) return 3;
  return 5;
}

namespace {

// A MessagePack container header: the fix form below 16 entries, then 16 and 32 bits.
void append_container_header(std::string& out, std::size_t n, unsigned char fix, unsigned char wide16) {
  if (n < 16) {
    out.push_back(static_cast<char>(fix | n));
  } else if (n <= 0xffff) {
    // Lengths go high byte first: an array of 300 becomes dc 01 2c. The 32-bit marker is the
    // 16-bit one plus 1.
    out.push_back(static_cast<char>(wide16));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n & 0xff));
  } else {
    out.push_back(static_cast<char>(wide16 + 1));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((n >> shift) & 0xff));
  }
}

}  // namespace

void append_array_header(std::string& out, std::size_t n) {
  append_container_header(out, n, 0x90, 0xdc);
}

void append_map_header(std::string& out, std::size_t n) {
  append_container_header(out, n, 0x80, 0xde);
}

ListMessage::ListMessage(std::string_view type, std::string_view list_key, const Map& trailing) {
  // The type and the list take two of the 15 entries a one-byte map header can count, which leaves
  // 13.
  if (trailing.size() > 13) throw std::invalid_argument("ListMessage: too many trailing entries");
  head_.push_back(static_cast<char>(0x80 | (2 + trailing.size())));  // fixmap
  Protocol::pack_into(head_, Value("type"));
  Protocol::pack_into(head_, Value(type));
  Protocol::pack_into(head_, Value(list_key));
  for (const auto& [key, value] : trailing) {
    Protocol::pack_into(tail_, Value(key));
    Protocol::pack_into(tail_, value);
  }
}

std::string ListMessage::assemble(const std::vector<const std::string*>& entries) const {
  std::size_t bytes = 0;
  for (const std::string* e : entries) bytes += e->size();
  std::string out;
  // size() gives the exact length, so the appends below need no reallocation.
  out.reserve(size(entries.size(), bytes));
  out += head_;
  append_array_header(out, entries.size());
  for (const std::string* e : entries) out += *e;
  out += tail_;
  return out;
}

}  // namespace morevanth
